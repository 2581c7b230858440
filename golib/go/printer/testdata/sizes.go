// Alignment in lists follows the one-line size of each key (or element): a key much longer
// or shorter than those before it starts a section of its own. Keys and elements of every
// shape the printer measures from its parts.
package p

var m = map[interface{}]int{
	a:       1,
	a.b:     2,
	f(x):    3,
	-x:      4,
	x[1]:    5,
	T{1, 2}: 6,
	"a very long key that is much longer than the others": 7,
	b:                      8,
	x.(T):                  9,
	*p:                     10,
	a + b*c:                11,
	(a):                    12,
	[2]int{1, 2}:           13,
	struct{}{}:             14,
	g(a, b, h(c, d)):       15,
	G[int]{}:               16,
	map[string]int{"a": 1}: 17,
	pkg.Function(argument1, argument2, argument3).Field: 18,
	z:                         19,
	&T{A: 1, B: "b"}:          20,
	a == b || c != d && e < f: 21,
	x[i+1]:                    22,
	-a * -b:                   23,
	f(func() {}):              24,
}

var list = []interface{}{
	short,
	f(x, y),
	a.Very.Long.Selector.Chain.That.Goes.On.And.On.And.On.Forever,
	b,
	T{A: 1},
	func() int { return 1 },
	&T{
		A: 1,
	},
	c,
	f(
		x),
	d,
	"a string that is long enough to stand apart from the short ones",
	e,
}

var calls = []T{
	{Name: "a", Fn: f(x)},
	{Name: "bb", Fn: pkg.Fn(x, y)},
	{Name: "a name long enough to make its element stand apart from the rest", Fn: g},
	{Name: "c", Fn: func() { h() }},
	{Name: "dd", Fn: func() {
		h()
	}},
}

// Where a section breaks depends on the exact size of each key: keys of 20 bytes, then
// one of 49 (ratio 2.45, same section) or of 50 (ratio 2.5, a section of its own).
var near = map[interface{}]int{
	pkg.F(xxxxxxxxxxxxx):                              0,
	pkg.F(xxxxxxxxxxxxx):                              1,
	pkg.F(xxxxxxxxxxxxx):                              2,
	pkg.F(xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx): 3,
	pkg.F(xxxxxxxxxxxxx):                              4,
}

var far = map[interface{}]int{
	-a.(TTTTTTTTTTTTTTT): 0,
	-a.(TTTTTTTTTTTTTTT): 1,
	-a.(TTTTTTTTTTTTTTT): 2,
	-a.(TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT): 3,
	-a.(TTTTTTTTTTTTTTT):                               4,
}
