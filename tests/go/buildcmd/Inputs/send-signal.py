# Runs COMMAND in a process group of its own, waits until the file READY exists, sends
# SIGNAL (INT or TERM) to the command alone ("pid") or to its whole group ("group", as a
# terminal's ^C does), and prints the command's exit status as "status=N" (a negative N:
# killed by that signal).
# Usage: send-signal.py READY SIGNAL pid|group COMMAND [ARGS...]
import os
import signal
import subprocess
import sys
import time

ready, name, target = sys.argv[1:4]
sig = getattr(signal, "SIG" + name)
proc = subprocess.Popen(sys.argv[4:], start_new_session=True)
deadline = time.monotonic() + 120
while not os.path.exists(ready) and proc.poll() is None and time.monotonic() < deadline:
    time.sleep(0.05)
if proc.poll() is None:
    if target == "group":
        os.killpg(proc.pid, sig)
    else:
        os.kill(proc.pid, sig)
print("status=%d" % proc.wait(), flush=True)
