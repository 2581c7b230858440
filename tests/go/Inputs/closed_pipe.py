# Runs a command with its standard output on a pipe whose reading end is already closed, and
# prints what it wrote on standard error and its exit status.
import os
import subprocess
import sys

r, w = os.pipe()
os.close(r)
proc = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE)
sys.stdout.write(proc.stderr.decode())
print("status=%d" % proc.returncode)
