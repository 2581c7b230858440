package p

var _ = g(1,
/* a */)
