package dot

import _ "embed"

//go:embed .
var f string
