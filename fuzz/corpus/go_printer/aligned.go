// Package aligned holds columns of the canonical layout.
package aligned

import (
	"fmt" // printing

	"os"
)

const (
	A    = 1 // one
	Bcd  = 2 // two
	Efgh = 3
)

type T struct {
	Name    string `json:"name"`
	Value   int    // the value
	private bool
}

var table = map[string]int{
	"a":   1,
	"bcd": 2,
}

/*
Block comment
	indented
*/
func F(x, y int) (int, error) {
	if x > y && y > 0 || x == -y {
		return x*y + 1, nil
	}
	fmt.Fprintln(os.Stderr, x, y)
	return 0, fmt.Errorf("bad: %d", 0X1F)
}
