package alldot

import _ "embed"

//go:embed all:.
var f string
