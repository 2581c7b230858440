package other

import "fold/pkg"
