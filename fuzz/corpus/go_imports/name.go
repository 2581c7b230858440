x_linux_ppc64le_test.go
// +build !windows

package p
import "z