// Package reflect stands in for the standard package of that path.
package reflect
