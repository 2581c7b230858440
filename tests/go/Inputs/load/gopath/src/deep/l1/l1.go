package l1

import "deep/l2"
