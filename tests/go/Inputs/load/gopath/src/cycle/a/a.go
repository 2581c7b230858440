package a

import "cycle/b"
