package p
func f(){/*	x
d*/}