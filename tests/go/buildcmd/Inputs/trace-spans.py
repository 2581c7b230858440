# Reads an execution trace written by -debug-trace as JSON (failing when it is not a JSON
# array of events) and prints, one a line, the names of its spans in the order they begin
# (duplicates dropped), then "flows=N" with the number of flow starts whose end is there too.
# Usage: trace-spans.py FILE
import json
import sys

with open(sys.argv[1]) as f:
    events = json.load(f)
assert isinstance(events, list)
names, seen = [], set()
starts, ends = set(), set()
for e in events:
    if e["ph"] == "B" and e["name"] not in seen:
        seen.add(e["name"])
        names.append(e["name"])
    elif e["ph"] == "s":
        starts.add(e["id"])
    elif e["ph"] == "f":
        ends.add(e["id"])
for n in names:
    print(n)
print("flows=%d" % len(starts & ends))
