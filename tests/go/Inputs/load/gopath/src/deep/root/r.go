package root

import (
	"deep/l1"
	"deep/nogo"
)
