package tp_test

import "tp/xhelper"
