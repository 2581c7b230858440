package main

import "runtime/internal/sys"

func main() {}
