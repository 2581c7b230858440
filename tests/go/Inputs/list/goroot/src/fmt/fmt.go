// Package fmt stands in for the standard package of that path.
package fmt
