package p

var _ = T{
	label: "S",
	y: struct{ mu int /* c */}{},
}
