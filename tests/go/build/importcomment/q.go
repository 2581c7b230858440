package p /* import "a/b" */

import "fmt"

var _ = fmt.Sprint
