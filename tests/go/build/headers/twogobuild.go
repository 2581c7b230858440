//go:build a
//go:build b

package h
