package b

import "cycle/a"
