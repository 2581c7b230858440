//+build .

//+build
/**//**/

package p