// Package strings stands in for the standard package of that path.
package strings
