package xhelper

import "tp/deeper"
