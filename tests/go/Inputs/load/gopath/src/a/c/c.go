package c

import "a/internal/b"
