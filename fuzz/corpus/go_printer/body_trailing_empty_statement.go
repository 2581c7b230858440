package p
func f(){;}