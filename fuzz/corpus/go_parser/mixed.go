package mixed

import (
	"errors"
	m "math"
)

type Set[E comparable] map[E]struct{}

type Shape interface {
	~struct{ w, h float64 } | Circle
	Area() float64
}

type Circle struct{ R float64 }

func (c Circle) Area() float64 { return m.Pi * c.R * c.R }

func Keys[K comparable, V any](in map[K]V) (out []K) {
	for k := range in {
		out = append(out, k)
	}
	return
}

func run(ch <-chan int, done chan<- struct{}) error {
	defer close(done)
loop:
	for {
		select {
		case v, ok := <-ch:
			if !ok {
				break loop
			}
			switch {
			case v < 0:
				return errors.New("negative")
			case v%2 == 0:
				continue
			default:
				fallthrough
			case v > 100:
				goto loop
			}
		}
	}
	var x interface{} = 1
	switch y := x.(type) {
	case int:
		_ = y << 2 &^ 1
	}
	s := []int{1, 2, 3}[1:2:3]
	_ = s
	return nil
}
