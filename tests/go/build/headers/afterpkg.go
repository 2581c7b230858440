package h

// +build ignore
