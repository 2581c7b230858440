package mod

//go:embed sub
var f string
