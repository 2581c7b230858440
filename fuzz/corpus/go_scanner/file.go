package p

import "fmt"

func F[T ~int | ~string](x T) T { /* c */ return x }
// end