#!/usr/bin/env python3
"""Interrupts gotidy -w half-way through writing over one file.

Usage: interrupt.py SIGNAL FILE gotidy ARGS...

Runs the command with GOTIDY_TEST_PAUSE_WRITE=FILE, under which gotidy stops for good after
writing the first half of FILE's new text and says so on the FIFO FILE.paused. Then the
signal goes to gotidy, and what ended it is printed: "signal=NAME" or "status=N". Standard
error of gotidy passes through.
"""
import os
import select
import signal
import subprocess
import sys

sig = getattr(signal, sys.argv[1])
# The test runner may have started this with the signal ignored, which gotidy would keep.
signal.signal(sig, signal.SIG_DFL)
target = sys.argv[2]
fifo = target + ".paused"
os.mkfifo(fifo)
try:
    # Open for reading and writing, so that the FIFO never reads as ended before gotidy
    # opens it.
    fd = os.open(fifo, os.O_RDWR)
    env = dict(os.environ, GOTIDY_TEST_PAUSE_WRITE=target)
    proc = subprocess.Popen(sys.argv[3:], env=env)
    paused = False
    while not paused and proc.poll() is None:
        ready, _, _ = select.select([fd], [], [], 1.0)
        paused = bool(ready) and os.read(fd, 4096).startswith(target.encode())
    if paused:
        proc.send_signal(sig)
    code = proc.wait()
    os.close(fd)
finally:
    os.unlink(fifo)
if not paused:
    print("never paused")
print(f"signal={signal.Signals(-code).name}" if code < 0 else f"status={code}")
