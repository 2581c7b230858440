package p
//line x:y
var x = 4
