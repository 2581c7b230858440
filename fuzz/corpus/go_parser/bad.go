package bad

func f() {
	x := 
	if {
	}
	go g
}

var = 3

func g() { a[] }
