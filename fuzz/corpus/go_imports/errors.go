//go:build ignore
//go:build linux

package main
import ( "a" + )
func main() {}
