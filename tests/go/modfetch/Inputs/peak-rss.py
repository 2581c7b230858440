#!/usr/bin/env python3
"""Runs a command and prints, after its own output, "status=N" and "peak-rss-MiB=M", the
largest resident set the command (and any child it waited for) had."""
import resource
import subprocess
import sys

rc = subprocess.call(sys.argv[1:])
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss >> 10
print("status=%d" % rc, flush=True)
print("peak-rss-MiB=%d" % peak, flush=True)
