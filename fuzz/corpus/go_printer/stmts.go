package stmts

func f(ch chan int, m map[string]int, s []int) (err error) {
	var local int
	const c = 1
	type t struct{}
	x, y := 1, 2
	x += y
	x++
	y--
	ch <- x
	<-ch
	go f(ch, m, s)
	defer func() { recover() }()
	{
		;
	}
	if v, ok := m["k"]; ok {
		_ = v
	} else if x > 1 {
		return nil
	} else {
		goto end
	}
	switch z := x * 2; z {
	case 1, 2:
		fallthrough
	case 3:
	default:
		break
	}
	switch {
	}
	var i any = local
	switch v := i.(type) {
	case int, string:
		_ = v
	case nil:
	}
	switch i.(type) {
	}
	select {
	case v := <-ch:
		_ = v
	case ch <- 1:
	case v, ok := <-ch:
		_, _ = v, ok
	default:
	}
outer:
	for i := 0; i < 10; i++ {
		for k, v := range m {
			_, _ = k, v
			continue outer
		}
		for range s {
			break outer
		}
		for i = range 10 {
		}
		for {
			break
		}
	}
end:
	return
}
