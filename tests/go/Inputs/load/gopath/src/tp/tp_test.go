package tp

import (
	"helper"
	"testing"
)
