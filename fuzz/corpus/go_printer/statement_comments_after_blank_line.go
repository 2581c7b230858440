package p
func f(){

/**//**/*/**/
h}
