package main

import "dep"
