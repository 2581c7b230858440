//go:build ignore

package main

import "ignored/only"
