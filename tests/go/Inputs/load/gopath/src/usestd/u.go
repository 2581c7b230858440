package usestd

import "runtime/internal/sys"
