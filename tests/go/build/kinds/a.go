// Package kinds has a file of every kind. It is a fixture.
package kinds

import (
	"embed"
	"fmt"
)

//go:embed a.txt "b c.txt"
//go:embed `d.txt`
var files embed.FS

var s = "//go:embed not.txt"

func F() { fmt.Println(files, s) } //go:embed after.txt
