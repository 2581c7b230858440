package p

func f() { /*
u*/
}
