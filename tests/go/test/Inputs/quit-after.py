# Runs a command, sends it SIGQUIT after SECONDS, then prints its output and "status=N".
# (A shell's background job would start with SIGQUIT ignored.)
# Usage: quit-after.py SECONDS COMMAND...
import signal
import subprocess
import sys
import time

p = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                     preexec_fn=lambda: signal.signal(signal.SIGQUIT, signal.SIG_DFL))
time.sleep(float(sys.argv[1]))
p.send_signal(signal.SIGQUIT)
out, _ = p.communicate(timeout=60)
sys.stdout.write(out.decode())
print("status=%d" % p.returncode)
