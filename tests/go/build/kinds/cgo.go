package kinds

/*
#cgo linux CFLAGS: -DX
#cgo windows CFLAGS: -DW
#cgo linux,!ppc64le CFLAGS: -DNOTPPC
#cgo LDFLAGS: -L${SRCDIR}/lib "-lm"
#cgo pkg-config: zlib
#include <stdio.h>
*/
import "C"
