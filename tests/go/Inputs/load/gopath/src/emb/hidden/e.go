package hidden

//go:embed d
var f string
