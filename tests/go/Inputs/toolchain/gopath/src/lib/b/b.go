package b

import "lib/a"

func B() int { return a.A() + 1 }
