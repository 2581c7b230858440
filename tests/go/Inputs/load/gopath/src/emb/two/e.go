package two

import _ "embed"

//go:embed a.txt
var a string

//go:embed *.txt
var all string
