#!/bin/sh
# Stands for an -exec program that is interrupted while the program runs: creates READY,
# then waits; an interrupt prints "interrupted" and exits 7.
# Usage: wait-interrupt.sh READY EXECUTABLE [ARGS...]
trap 'echo interrupted; exit 7' INT
touch "$1"
while :; do sleep 0.1; done
