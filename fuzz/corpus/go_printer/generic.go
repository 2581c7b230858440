package generic

type Ordered interface{ ~int | ~string }

func Max[T Ordered](a, b T) T {
	if a > b {
		return a
	}
	return b
}

var _ = Max[int](1, 2)
