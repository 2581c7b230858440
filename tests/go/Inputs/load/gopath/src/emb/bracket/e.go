package bracket

import _ "embed"

//go:embed [a
var f string
