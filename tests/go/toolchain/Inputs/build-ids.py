"""Prints the action and build IDs of a -debug-actiongraph file written after the run: one
line per action that has an action ID, "MODE PACKAGE BUILDID OBJDIR", with "provisional"
appended when the content half of the build ID is still the action ID."""
import json
import sys

for a in json.load(open(sys.argv[1])):
    if "ActionID" not in a:
        continue
    bid = a.get("BuildID", "")
    line = "%s %s %s %s" % (a["Mode"], a["Package"], bid, a.get("Objdir", ""))
    if bid.split("/")[-1] == a["ActionID"]:
        line += " provisional"
    print(line)
