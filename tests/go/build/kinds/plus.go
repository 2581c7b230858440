// +build linux,!cgo darwin

package kinds
