// Copyright 2020 Someone.

// +build linux,amd64 darwin
// +build !purego

/* block */

// Package p is small.
package p

var x = 1
