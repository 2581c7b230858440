package hidden

import _ "embed"

//go:embed d
var f string
