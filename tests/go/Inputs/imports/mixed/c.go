package mixed

import "C"
