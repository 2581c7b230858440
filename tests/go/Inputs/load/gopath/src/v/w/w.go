package w

import "v/vendor/z"
