// Package os stands in for the standard package of that path.
package os
