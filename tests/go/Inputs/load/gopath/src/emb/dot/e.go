package dot

//go:embed .
var f string
