// Package generics is formatted by hand in the canonical layout: type parameters,
// constraints with unions and "~" terms, instantiations.
package generics

import (
	"fmt"
	"strings"
)

// Number is a constraint with a union of approximations.
type Number interface {
	~int | ~int8 | ~int16 | ~int32 | ~int64 |
		~float32 | ~float64
}

// Pair holds two values of any types.
type Pair[K comparable, V any] struct {
	Key   K
	Value V
}

// List is a generic slice with a method.
type List[T any] []T

// Ptr needs the trailing comma so that its parameter is not read as an array length.
type Ptr[P *int,] struct{}

// Alias instantiates Pair.
type Alias = Pair[string, int]

// Sum adds numbers.
func Sum[T Number](xs ...T) T {
	var total T
	for _, x := range xs {
		total += x
	}
	return total
}

// Map applies f to each element.
func Map[T, U any](xs []T, f func(T) U) []U {
	out := make([]U, 0, len(xs))
	for _, x := range xs {
		out = append(out, f(x))
	}
	return out
}

// Len returns the number of elements.
func (l List[T]) Len() int { return len(l) }

// String joins the keys and values of pairs.
func String[K comparable, V any](pairs []Pair[K, V]) string {
	var b strings.Builder
	for i, p := range pairs {
		if i > 0 {
			b.WriteString(", ")
		}
		fmt.Fprintf(&b, "%v=%v", p.Key, p.Value)
	}
	return b.String()
}

var (
	ints   = Map[int, string]([]int{1, 2}, func(i int) string { return fmt.Sprint(i) })
	total  = Sum(1.5, 2.5)
	pairs  = []Pair[string, int]{{"a", 1}, {Key: "b", Value: 2}}
	lookup = map[string]List[int]{
		"one": {1},
		"two": {1, 2},
	}
)
