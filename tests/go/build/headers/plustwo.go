// +build linux
// +build !ppc64le

package h
