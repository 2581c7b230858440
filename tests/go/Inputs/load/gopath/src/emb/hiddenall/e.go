package hiddenall

import _ "embed"

//go:embed all:d
var f string
