package mod

import _ "embed"

//go:embed sub
var f string
