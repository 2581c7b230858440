// Package mixed is read by the import scanner's tests.
package mixed

import (
	"fmt"
	str "strings"
)
