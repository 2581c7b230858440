package hiddenall

//go:embed all:d
var f string
