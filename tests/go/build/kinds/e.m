// e.m
