package p

func f() {
	for _,
	/* c */
	v := range x {
		_ = v
	}
}
