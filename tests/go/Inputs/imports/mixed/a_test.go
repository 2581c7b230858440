package mixed

import "testing"
