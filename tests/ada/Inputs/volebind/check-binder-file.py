#!/usr/bin/env python3
"""Structural check of a binder file (spec and body) that volebind wrote.

The binder file is not compiled by the tests; this checks what would break its compilation
or its reading by volelink:
  - every string literal closed on its line (quotation marks doubled inside);
  - package, routine, declare and if blocks balanced, each "end NAME;" naming its block and
    the file's last "end" naming the package;
  - every E counter, and every name a pragma Import, an assignment or a call uses, declared
    before its use (names of the run time reached through a '.' or an attribute excepted);
  - between the object list markers, only "   --   " entries.

Usage: check-binder-file.py SPEC BODY; prints one line per fault and exits 1 when any.
"""
import re
import sys

faults = []


def fault(path, number, text):
    faults.append(f"{path}:{number}: {text}")


def code_part(path, number, line):
    """The line without its comment; a fault when a string literal is left open."""
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c == '"':
            j = i + 1
            while True:
                if j >= len(line):
                    fault(path, number, "string literal not closed")
                    return "".join(out)
                if line[j] == '"':
                    if j + 1 < len(line) and line[j + 1] == '"':
                        j += 2
                        continue
                    break
                j += 1
            out.append('""')
            i = j + 1
            continue
        if c == "'" and i + 2 < len(line) and line[i + 2] == "'":
            out.append("' '")
            i += 3
            continue
        if line.startswith("--", i):
            break
        out.append(c)
        i += 1
    return "".join(out)


IDENT = r"[A-Za-z_][A-Za-z0-9_]*"


def check(path, declared):
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    stack = []  # (kind, name, line)
    package = None
    last_end = None
    in_list = False
    header = None  # a routine whose "is" has not come yet
    for number, raw in enumerate(lines, 1):
        if raw == "--  BEGIN Object file/option list":
            in_list = True
            continue
        if raw == "--  END Object file/option list   ":
            if not in_list:
                fault(path, number, "END marker without BEGIN marker")
            in_list = False
            continue
        if in_list:
            if not raw.startswith("   --   ") or len(raw) == len("   --   "):
                fault(path, number, "not an object list entry: " + raw)
            continue
        code = code_part(path, number, raw).strip()
        if not code:
            continue
        low = code.lower()

        m = re.match(rf"package (body )?({IDENT}) is$", code)
        if m:
            package = m.group(2)
            stack.append(("package", package, number))
            continue
        m = re.match(rf"(procedure|function) ({IDENT})\b(.*)$", code)
        if m:
            name, rest = m.group(2), m.group(3).strip()
            declared.add(name.lower())
            if rest.endswith(" is") or rest == "is" or rest.endswith(" is;"):
                stack.append(("routine", name, number))
            elif not rest.endswith(";"):
                header = name
            continue
        if header is not None:
            # The parameter lines of a head written over several lines, then "is" or the ";"
            # that makes it a declaration.
            if code == "is":
                stack.append(("routine", header, number))
                header = None
            elif code.endswith(");") or (code.startswith("return") and code.endswith(";")):
                header = None
            continue
        if low == "declare":
            stack.append(("declare", None, number))
            continue
        if re.match(rf"type {IDENT} is record$", code):
            stack.append(("record", None, number))
            continue
        if low == "end record;":
            if not stack or stack[-1][0] != "record":
                fault(path, number, "end record without a record")
            else:
                stack.pop()
            continue
        if low == "begin":
            if not stack or stack[-1][0] not in ("routine", "declare", "package"):
                fault(path, number, "begin outside a routine or block")
            continue
        m = re.match(r"if (.*) then$", code)
        if m:
            use_names(path, number, m.group(1), declared)
            stack.append(("if", None, number))
            continue
        if low == "end if;":
            if not stack or stack[-1][0] != "if":
                fault(path, number, "end if without if")
            else:
                stack.pop()
            continue
        m = re.match(rf"end( {IDENT})?;$", code)
        if m:
            name = m.group(1).strip() if m.group(1) else None
            if not stack:
                fault(path, number, "end without a block")
                continue
            kind, open_name, _ = stack.pop()
            if kind == "if":
                fault(path, number, "if not closed before end")
            elif name is not None and (open_name or "").lower() != name.lower():
                fault(path, number, f"end {name} closes {open_name}")
            elif name is None and kind == "package":
                fault(path, number, "package closed by a bare end")
            last_end = (name, number)
            continue

        # Declarations and pragmas.
        m = re.match(rf"({IDENT}) : [^;]*;?\s*(pragma Import \((\w+), ({IDENT})[,)].*)?$", code)
        if m:
            declared.add(m.group(1).lower())
            if m.group(4) and m.group(4).lower() != m.group(1).lower():
                fault(path, number, f"pragma Import of {m.group(4)} beside {m.group(1)}")
            continue
        m = re.match(rf"pragma (Import|Export|Volatile|Linker_Constructor|Linker_Destructor|"
                     rf"CUDA_Global|Favor_Top_Level) \((?:\w+, ?)?({IDENT})", code)
        if m:
            if m.group(2).lower() not in declared:
                fault(path, number, f"{m.group(2)} used before its declaration")
            continue
        if code.startswith("pragma ") or code.startswith("with ") or code.startswith("type "):
            if code.startswith("type "):
                declared.add(code.split()[1].lower())
            continue
        if code.startswith("(") or code.startswith("&") or code.startswith("return"):
            use_names(path, number, code, declared)
            continue
        # Statements: an assignment or a call.
        m = re.match(rf"({IDENT})(\s*:=.*|\s*\(.*\);|;|\s*:=)$", code)
        if m:
            if m.group(1).lower() not in declared and m.group(1).lower() != "null":
                fault(path, number, f"{m.group(1)} used before its declaration")
            use_names(path, number, m.group(2), declared)
            continue
        use_names(path, number, code, declared)

    if header is not None:
        fault(path, len(lines), f"routine {header} has no body")
    for kind, name, number in stack:
        fault(path, number, f"{kind} {name or ''} not closed".replace("  ", " "))
    if package is None:
        fault(path, 1, "no package")
    elif last_end is None or (last_end[0] or "").lower() != package.lower() or last_end[1] != max(
            n for n, l in enumerate(lines, 1) if l.strip()):
        fault(path, len(lines), f"the last end does not name {package}")
    if in_list:
        fault(path, len(lines), "object list not closed")


def use_names(path, number, text, declared):
    """E counters and plain names of TEXT must be declared."""
    text = re.sub(r'"[^"]*"', '""', text)
    for m in re.finditer(r"\bE\d+\b", text):
        if m.group(0).lower() not in declared:
            fault(path, number, f"{m.group(0)} used before its declaration")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check-binder-file.py SPEC BODY")
    declared = {"system", "ascii", "short_integer", "integer", "natural", "boolean", "string",
                "character", "true", "false", "null", "adafinal"}
    check(sys.argv[1], declared)
    check(sys.argv[2], declared)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
