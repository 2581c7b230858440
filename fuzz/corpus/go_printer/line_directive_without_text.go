package p
func f(){
//line 
}