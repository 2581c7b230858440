package p
func f()()