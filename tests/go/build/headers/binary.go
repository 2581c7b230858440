//go:binary-only-package

package h
