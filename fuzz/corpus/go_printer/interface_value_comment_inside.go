package p

var _ = T{
	label: "S",
	y: interface{ m() /* c */}(nil),
	e: struct{ /* c */ }{},
	w: struct /* c */ { mu int }{},
	i: interface /* c */ {}(nil),
}
