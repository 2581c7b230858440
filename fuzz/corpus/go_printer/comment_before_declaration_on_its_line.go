package p
var x=_
/**/var x=_