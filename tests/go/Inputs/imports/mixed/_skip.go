package mixed

import "underscore/only"
