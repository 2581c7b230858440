package mixed

import "hidden/only"
