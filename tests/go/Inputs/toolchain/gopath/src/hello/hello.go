package main

import (
	"fmt"
	"lib/a"
	"lib/b"
)

func Run() int { return a.A() + b.B() }

var _ = fmt.Sprint
