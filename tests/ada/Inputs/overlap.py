"""Reads the stand-in compiler proper's "adaproper start MS" and "adaproper end MS" lines
from a log and prints the largest number of compilations that ran at once. The lines are
counted in the order they were appended, which is the order of the events: their
millisecond times cannot order a start and an end that fall in the same millisecond."""
import sys

running = most = 0
for line in open(sys.argv[1]):
    words = line.split()
    if len(words) == 3 and words[1] in ("start", "end"):
        running += 1 if words[1] == "start" else -1
        most = max(most, running)
print("most at once", most)
