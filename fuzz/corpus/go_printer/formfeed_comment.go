package p

/* ab */
var x = 1

func f() {
	/* cd */
	x = 2
}
