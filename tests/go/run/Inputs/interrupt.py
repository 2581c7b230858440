# Runs COMMAND in a process group of its own, waits until the file READY exists, then sends
# an interrupt to the whole group, as a terminal's ^C does, and prints the command's exit
# status as "status=N" (a negative N: killed by that signal).
# Usage: interrupt.py READY COMMAND [ARGS...]
import os
import signal
import subprocess
import sys
import time

ready = sys.argv[1]
proc = subprocess.Popen(sys.argv[2:], start_new_session=True)
deadline = time.monotonic() + 120
while not os.path.exists(ready) and proc.poll() is None and time.monotonic() < deadline:
    time.sleep(0.05)
if proc.poll() is None:
    os.killpg(proc.pid, signal.SIGINT)
sys.stdout.flush()
print("status=%d" % proc.wait(), flush=True)
