// h.s
