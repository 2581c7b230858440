package kinds

import "testing"

func TestF(t *testing.T) { F() }
