// c.c
