package p

var _ = T{1,
/* a */}
