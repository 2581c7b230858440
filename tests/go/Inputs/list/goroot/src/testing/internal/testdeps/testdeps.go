// Package testdeps stands in for the standard package of that path.
package testdeps
