package p
import "a"
