package alldot

//go:embed all:.
var f string
