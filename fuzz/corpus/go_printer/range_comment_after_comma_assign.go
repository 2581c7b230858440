package p

func f() {
	for k,
	/* c */
	v = range x {
		_ = v
	}
}
