package kinds_test

import (
	"embed"
	"kinds"
	"strings"
)

//go:embed x.txt
var x embed.FS

func ExampleF() { kinds.F(); _ = strings.ToUpper; _ = x }
