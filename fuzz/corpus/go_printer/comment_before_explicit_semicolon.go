package p
var x C/**/;