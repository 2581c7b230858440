//go:build linux && !cgo
// +build linux,!cgo

/* block
//go:build windows
*/
package p // import "x"

import (
	"fmt"
	str `strings`
	. "a\"b"
	_ "C"
)

import "os"; var x = 1
