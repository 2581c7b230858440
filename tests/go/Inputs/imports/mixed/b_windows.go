package mixed

import "windows/only"
