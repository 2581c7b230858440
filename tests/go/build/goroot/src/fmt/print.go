// Package fmt formats.
package fmt
