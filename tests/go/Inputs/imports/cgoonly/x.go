package x

import "C"
