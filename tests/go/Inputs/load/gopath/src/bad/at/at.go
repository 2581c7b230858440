package at

import "x/y@v1.0.0"
