package cmd

import "m/v2/p"
