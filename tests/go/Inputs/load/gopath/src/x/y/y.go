package y

import "a/internal/b"
