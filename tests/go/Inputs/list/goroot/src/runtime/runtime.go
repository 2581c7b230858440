// Package runtime stands in for the standard package of that path.
package runtime
