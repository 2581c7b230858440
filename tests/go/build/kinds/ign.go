//go:build ignore

package kinds
