// +build ignore
package h
