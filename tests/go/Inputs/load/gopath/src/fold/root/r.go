package root

import (
	"fold/Pkg"
	"fold/other"
	"fold/pkg"
)
