package e
import()
func s(){t{{""/m},{"",""&"",
},
}
for t=range t{(n).S}}