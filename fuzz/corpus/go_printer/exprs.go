package exprs

var (
	a = 1 + 2*3 - 4/5%6<<7>>8&9|10^11&^12
	b = !true && false || 1 == 2 && 3 != 4 || 5 < 6 && 7 <= 8 || 9 > 10 && 11 >= 12
	c = -a + +a ^ ^a
	d = &struct{ x int }{x: 1}
	e = *d
	f = []int{1, 2, 3}[1:2]
	g = f[:]
	h = f[0:1:2]
	i = map[string][]int{"k": {1}, "l": nil}
	j = [...]string{0: "a", 2: "b"}
	k = func(x int) int { return x }(3)
	l = any(nil).(error)
	m = (a)
	n = append(f, f...)
	o = 0x1F + 0o17 + 0b101 + 1_000 + 1e3 + 0x1p-2 + 3i + 'x' + "s" + `raw`
	p = Map[string, int]{}
	q = Id[int](3)
	r = [][2]int{{1, 2}, {3, 4}}
	s = make(chan struct{}, 1)
	t = new(int)
)

type Map[K comparable, V any] map[K]V

func Id[T any](x T) T { return x }
