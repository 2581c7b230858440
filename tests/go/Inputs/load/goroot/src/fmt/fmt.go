package fmt

import "runtime/internal/sys"

var _ = sys.X
