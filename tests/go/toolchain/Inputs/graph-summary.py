# Prints a -debug-actiongraph file one action a line: "ID MODE PACKAGE -> DEPS" and the
# vet flags that are set (IgnoreFail, VetxOnly, NeedVet, NeedBuild).
import json
import sys

for a in json.load(open(sys.argv[1])):
    flags = [f for f in ("IgnoreFail", "VetxOnly", "NeedVet", "NeedBuild") if a.get(f)]
    deps = " ".join(str(d) for d in a.get("Deps") or [])
    print(f"{a['ID']} {a['Mode']} {a['Package'] or '-'} -> {deps} {' '.join(flags)}".rstrip())
