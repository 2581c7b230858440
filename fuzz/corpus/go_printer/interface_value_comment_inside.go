package p

var _ = T{
	label: "S",
	y: interface{ m() /* c */}(nil),
	e: struct{ /* c */ }{},
}
