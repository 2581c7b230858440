package mod

import "mod/foo"
