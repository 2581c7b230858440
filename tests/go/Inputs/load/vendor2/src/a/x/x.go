package x

import "b"
