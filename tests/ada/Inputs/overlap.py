"""Reads the stand-in compiler proper's "adaproper start MS" and "adaproper end MS" lines
from a log and prints the largest number of compilations that ran at once."""
import sys

events = []
for line in open(sys.argv[1]):
    words = line.split()
    if len(words) == 3 and words[1] in ("start", "end"):
        events.append((int(words[2]), 0 if words[1] == "end" else 1))
running = most = 0
for _, kind in sorted(events):
    running += 1 if kind else -1
    most = max(most, running)
print("most at once", most)
