// l.S
