package p

import "testing"
