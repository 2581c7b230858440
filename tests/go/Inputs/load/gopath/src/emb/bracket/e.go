package bracket

//go:embed [a
var f string
