// Package decls holds every kind of declaration.
package decls

import (
	"fmt"
	str "strings" // renamed
	. "os"
	_ "embed"
)

import "io"

const (
	A, B = iota, iota * 2
	C
	D string = "d"
)

var (
	x    int
	y, z = 1.5, 'z'
	v    = []any{fmt.Sprint, str.Cut, Exit, io.EOF}
)

type (
	Num interface {
		~int | ~int64 | float64
	}
	Pair[K comparable, V any] struct {
		Key   K
		Value V `json:"value"`
		*Embedded
		io.Reader
	}
	Alias = Pair[string, int]
	Arr   [4]int
	List[T any] []T
	ArrMul[P *Num] struct{}
	Ptr[P *Num,] struct{}
	Chans struct {
		a chan int
		b <-chan int
		c chan<- int
		d <-chan <-chan int
	}
	Embedded struct{}
	M        map[string][]*int
	Fn       func(a, b int, c ...string) (n int, err error)
	Iface    interface {
		fmt.Stringer
		Method(x int) bool
		List[int]
	}
)

func F[T ~int | ~string](x T) T { return x }

func (p *Pair[K, V]) Get() (K, V) {
	return p.Key, p.Value
}

func External(int) string

func init() {}
