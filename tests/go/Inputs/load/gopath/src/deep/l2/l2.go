package l2

import "deep/nogo"
