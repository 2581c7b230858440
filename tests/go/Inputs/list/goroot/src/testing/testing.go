// Package testing stands in for the standard package of that path.
package testing
package testing

type T struct{}
type B struct{}
type F struct{}
type M struct{}
