package b

import "example.com/a"

const V = a.V
