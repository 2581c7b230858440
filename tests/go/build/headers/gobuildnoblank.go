// Doc.
//go:build ignore
package h
