#!/usr/bin/env python3
"""Generates the option table from the option definitions in defs/.

Usage: gen_option_table.py DEFS_DIR OUT_DIR

Reads DEFS_DIR/options.def and DEFS_DIR/enums.def (format in defs/README.md) and writes
OUT_DIR/option_codes.h (option index constants, counts, the option_values record),
OUT_DIR/option_table_data.cc (the sorted rows, the enumeration tables with their setters and
getters, the defaults record), OUT_DIR/implied_options_data.cc (the implied-option rules of
each language, from the "implies" fields of the definitions) and
OUT_DIR/preprocessor_options_data.cc (the copy routines between the option values and the
preprocessor's option record, from the "cpp" fields). The table shape and the rules
are checked against the totals the rest of the system depends on; any drift stops the build
with a message naming the count.
"""

import os
import re
import sys

LANGUAGES = ["Ada", "AdaSCIL", "AdaWhy", "Algol68", "C", "C++", "Cobol", "D", "Fortran", "Go",
             "LTO", "LTODump", "Modula-2", "ObjC", "ObjC++", "Rust"]
CLASS_BITS = {"params": 16, "warning": 17, "optimization": 18, "driver": 19, "target": 20,
              "common": 21, "joined": 22, "separate": 23, "undocumented": 24, "no-record": 25}
PROP_BITS = {"disabled": 0, "separate-alias": 3, "negative-alias": 4, "no-driver-argument": 5,
             "reject-driver": 6, "reject-negative": 7, "missing-argument-ok": 8, "unsigned": 9,
             "wide": 10, "lower-case": 11, "byte-size": 12}
KINDS = ["integer", "equal", "bit-clear", "bit-set", "size", "string", "enum", "deferred"]
KEYS = {"implies", "cpp", "class", "arg", "flags", "kind", "var", "value", "enum", "set", "range", "init", "alias",
        "alias-arg", "alias-negarg", "neg", "missing", "warn", "help", "separate-count"}

# The totals the decoder, the handlers and the help output are written against.
EXPECTED = {
    "rows": 2489, "driver rows": 245, "params rows": 317, "target rows": 173,
    # 1086 in the reference counts, and -Wextra and -Wpedantic, whose implied options the
    # common handler applies, so their rows must be common.
    "common rows": 1088, "enumerations": 76, "enumeration rows": 78,
    # 154 in the reference counts, less "-gdwarf-": the common handler checks its version
    # (and still selects DWARF), so the decoder must not stop it first.
    "rows without help": 305, "rows with a range": 153,
    # "-vole" and "-voleO" sort outside the "-g" family, so only "-voleO" chains (to
    # "-vole"): 121 chains, none longer than two links.
    "back chains": 121,
    "negative index self": 1350, "negative index ring": 24, "negative index none": 1115,
    # 1725 in the reference counts, and "-W", which shares the variable of -Wextra.
    "rows with variables": 1726, "variable places": 1590,
    "prop disabled": 2, "prop separate-count": 0, "prop separate-alias": 0,
    "prop negative-alias": 2, "prop no-driver-argument": 4, "prop reject-driver": 4,
    # 451 in the reference counts, less -Werror=, -Wattributes= and -fsanitize-recover=,
    # whose negative forms (-Wno-error=NAME, ...) the handlers act on and must decode.
    "prop reject-negative": 448, "prop missing-argument-ok": 31, "prop unsigned": 391,
    "prop wide": 67, "prop lower-case": 1, "prop byte-size": 6,
    "kind integer": 1906, "kind equal": 144, "kind bit-clear": 5, "kind bit-set": 55,
    "kind size": 6, "kind string": 274, "kind enum": 78, "kind deferred": 21,
}


# The implied-option rule sets: for each, the function the generated table serves and the
# class bits its trigger must carry, since the function only ever sees options whose rows
# meet those bits (the common handler runs for common rows, a language's handler for the
# rows of its languages).
IMPLIED_SETS = {
    "common": ("common", ["common"]),
    "c": ("c", ["C", "ObjC"]),
    "cxx": ("cxx", ["C++", "ObjC++"]),
    "d": ("d", ["D"]),
    "fortran": ("fortran", ["Fortran"]),
    "lto": ("lto", ["LTO"]),
    "rust": ("rust", ["Rust"]),
    "algol68": ("algol68", ["Algol68"]),
}
# How an implied option's value follows from its trigger's (defs/README.md).
IMPLIED_RULES = {"": "rule_same", "bool": "rule_bool", "twice": "rule_twice",
                 "thrice": "rule_thrice", "format>=1": "rule_format1",
                 "format>=2": "rule_format2", "unused": "rule_unused"}
# Triggers and implied options of each set.
EXPECTED_IMPLIED = {
    "common": (14, 60), "c": (13, 91), "cxx": (12, 98), "d": (1, 4), "fortran": (6, 29),
    "lto": (2, 12), "rust": (1, 1), "algol68": (2, 3),
}


class DefsError(Exception):
    pass


def fail(msg):
    raise DefsError(msg)


def c_string(s):
    if s is None:
        return "nullptr"
    out = []
    for ch in s:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "?":
            out.append("\\?")  # keeps trigraph-like sequences out of the C++ source
        elif " " <= ch <= "~":
            out.append(ch)
        else:
            out.append("\\%03o" % ord(ch))
    return '"' + "".join(out) + '"'


def code_name(text):
    """The C++ identifier of an option index: "opt_" and the text with punctuation spelt."""
    s = text[1:]
    s = s.replace("++", "xx").replace("+", "plus").replace("#", "hash")
    s = s.replace("=", "_eq_").replace(",", "_comma_").replace(":", "_").replace(".", "_")
    s = s.replace("-", "_")
    return "opt_" + s


def parse_options(path):
    rows = []
    seen = set()
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            text = fields[0]
            where = "%s:%d" % (os.path.basename(path), lineno)
            if text == "" and rows:
                # A line that begins with a tab continues the record above it.
                add_fields(rows[-1], fields[1:], where)
                continue
            if not text.startswith("-") or len(text) < 2:
                fail("%s: option text %r must begin with '-'" % (where, text))
            if text in seen:
                fail("%s: option %s defined twice" % (where, text))
            seen.add(text)
            r = {"text": text, "where": where, "implies": []}
            add_fields(r, fields[1:], where)
            rows.append(r)
    return rows


def add_fields(r, fields, where):
    for fld in fields:
        if "=" not in fld:
            fail("%s: field %r is not key=value" % (where, fld))
        k, v = fld.split("=", 1)
        if k not in KEYS:
            fail("%s: unknown key %r" % (where, k))
        if k == "implies":
            # "SET: OPTION OPTION(RULE) ..."; a set may go on over several lines.
            name, sep, items = v.partition(":")
            if not sep or name not in IMPLIED_SETS:
                fail("%s: implies needs one of %s and a colon" % (
                    where, ", ".join(IMPLIED_SETS)))
            for item in items.split():
                m = re.fullmatch(r"(-[^()]+)(?:\((.*)\))?", item)
                if not m or (m.group(2) or "") not in IMPLIED_RULES or m.group(2) == "":
                    fail("%s: bad implied option %r" % (where, item))
                r["implies"].append((name, m.group(1), m.group(2) or "", where))
            continue
        if k in r:
            fail("%s: key %r given twice" % (where, k))
        r[k] = v


def parse_enums(path):
    enums = []
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = "%s:%d" % (os.path.basename(path), lineno)
            if not line or line.startswith("#"):
                continue
            if line.startswith("enum "):
                fields = line.split("\t")
                e = {"name": fields[0][5:], "size": 4, "unknown": None, "help": None,
                     "values": [], "where": where}
                for fld in fields[1:]:
                    k, v = fld.split("=", 1)
                    if k == "size":
                        e["size"] = int(v)
                    elif k in ("unknown", "help"):
                        e[k] = v
                    else:
                        fail("%s: unknown enum key %r" % (where, k))
                if e["size"] not in (1, 4):
                    fail("%s: enum size must be 1 or 4" % where)
                enums.append(e)
            elif line.startswith("\t"):
                if not enums:
                    fail("%s: value outside an enum" % where)
                parts = line[1:].split("\t")
                text, value = parts[0], int(parts[1])
                flags = 0
                for w in (parts[2].split() if len(parts) > 2 else []):
                    if w == "canonical":
                        flags |= 1
                    elif w == "driver-only":
                        flags |= 2
                    elif w.startswith("group="):
                        flags |= int(w[6:]) << 2
                    else:
                        fail("%s: unknown value flag %r" % (where, w))
                enums[-1]["values"].append((text, value, flags))
            else:
                fail("%s: cannot read line" % where)
    return enums


def build(rows, enums):
    rows.sort(key=lambda r: r["text"].encode())
    n = len(rows)
    index = {r["text"]: i for i, r in enumerate(rows)}
    enum_index = {e["name"]: i for i, e in enumerate(enums)}
    specials = {"@ignored": n + 2, "@removed": n + 3}

    for r in rows:
        w = r["where"]
        cls = r.get("class", "").split(",") if r.get("class") else []
        flags = 0
        for c in cls:
            if c in LANGUAGES:
                flags |= 1 << LANGUAGES.index(c)
            elif c in CLASS_BITS and c not in ("joined", "separate"):
                flags |= 1 << CLASS_BITS[c]
            else:
                fail("%s: unknown class %r" % (w, c))
        for a in (r.get("arg", "").split(",") if r.get("arg") else []):
            if a not in ("joined", "separate"):
                fail("%s: unknown argument form %r" % (w, a))
            flags |= 1 << CLASS_BITS[a]
        r["class_flags"] = flags
        props = 0
        for p in (r.get("flags", "").split(",") if r.get("flags") else []):
            if p not in PROP_BITS:
                fail("%s: unknown flag %r" % (w, p))
            props |= 1 << PROP_BITS[p]
        sc = int(r.get("separate-count", "1"))
        if not 1 <= sc <= 4:
            fail("%s: separate-count must be 1 to 4" % w)
        props |= (sc - 1) << 1
        r["props"] = props
        kind = r.get("kind", "integer")
        if kind not in KINDS:
            fail("%s: unknown kind %r" % (w, kind))
        r["kind_n"] = KINDS.index(kind)
        r["value_n"] = int(r.get("value", "0"))
        if kind == "enum":
            if r.get("enum") not in enum_index:
                fail("%s: unknown enumeration %r" % (w, r.get("enum")))
            r["enum_n"] = enum_index[r["enum"]]
            r["value_n"] = int(r.get("set", "0"))
        else:
            if "enum" in r or "set" in r:
                fail("%s: enum and set need kind=enum" % w)
            r["enum_n"] = 0
        if "range" in r:
            lo, hi = (int(x) for x in r["range"].split(","))
            r["range_n"] = (lo, hi)
        else:
            r["range_n"] = (-1, -1)
        if "alias" in r:
            t = r["alias"]
            if t in specials:
                r["alias_n"] = specials[t]
            elif t in index:
                r["alias_n"] = index[t]
            else:
                fail("%s: alias target %s is not an option" % (w, t))
        else:
            r["alias_n"] = n
        text = r["text"]
        if len(text) - 1 > 255:
            fail("%s: option text too long" % w)

    # Back chains: the last earlier row that is a proper prefix and takes a joined argument.
    joined = 1 << CLASS_BITS["joined"]
    for i, r in enumerate(rows):
        r["back_chain"] = n
        for j in range(i - 1, -1, -1):
            u = rows[j]
            if r["text"].startswith(u["text"]) and (u["class_flags"] & joined):
                r["back_chain"] = j
                break

    # Negative-index default: an option with no argument, a negative form and no alias is
    # cancelled by a later use of itself; others are never cancelled unless they say so.
    reject_negative = 1 << PROP_BITS["reject-negative"]
    for r in rows:
        neg = r.get("neg")
        if neg is None:
            plain = not (r["class_flags"] & (joined | 1 << CLASS_BITS["separate"]))
            neg = "self" if plain and not (r["props"] & reject_negative) and "alias" not in r \
                else "none"
        if neg == "self":
            r["neg_n"] = index[r["text"]]
        elif neg == "none":
            r["neg_n"] = -1
        elif neg in index:
            r["neg_n"] = index[neg]
        else:
            fail("%s: neg %s is not an option" % (r["where"], neg))

    check_aliases(rows, n)
    check_rings(rows)
    layout = lay_out_variables(rows, enums)
    return index, layout


def takes_argument(r):
    return bool(r["class_flags"] & ((1 << CLASS_BITS["joined"]) | (1 << CLASS_BITS["separate"])))


def needs_argument(r):
    return takes_argument(r) and not (r["props"] & (1 << PROP_BITS["missing-argument-ok"]))


def check_aliases(rows, n):
    errors = []
    for r in rows:
        try:
            check_alias(rows, n, r)
        except DefsError as e:
            errors.append(str(e))
    if errors:
        fail("bad aliases:\n  " + "\n  ".join(errors))


def check_alias(rows, n, r):
    rn = 1 << PROP_BITS["reject-negative"]
    if True:
        a = r["alias_n"]
        if a >= n:
            return
        t = rows[a]
        w = r["where"]
        if t["alias_n"] != n:
            fail("%s: %s is an alias of the alias %s" % (w, r["text"], t["text"]))
        if (r["props"] >> 1) & 3 != (t["props"] >> 1) & 3 and takes_argument(r) \
                and r["class_flags"] & (1 << CLASS_BITS["separate"]) \
                and t["class_flags"] & (1 << CLASS_BITS["separate"]):
            fail("%s: separate-argument counts of %s and %s differ" % (w, r["text"], t["text"]))
        gives = takes_argument(r) or "alias-arg" in r
        if gives and not takes_argument(t):
            fail("%s: %s passes an argument to %s, which takes none" % (w, r["text"], t["text"]))
        if not gives and needs_argument(t):
            fail("%s: %s passes no argument to %s, which needs one" % (w, r["text"], t["text"]))
        if "alias-negarg" in r and "alias-arg" not in r:
            fail("%s: alias-negarg needs alias-arg" % w)
        # Only spellings under a negating prefix ("-Wno-", "-fno-", "-gno-", "-mno-") can
        # reach a row with value 0.
        can_be_negative = not (r["props"] & rn) and "alias-negarg" not in r \
            and r["text"][:2] in ("-W", "-f", "-g", "-m")
        if r["props"] & (1 << PROP_BITS["negative-alias"]):
            if t["props"] & rn:
                fail("%s: %s stands for the negative of %s, which has none" % (w, r["text"], t["text"]))
        elif can_be_negative and t["props"] & rn:
            fail("%s: %s has a negative form but its target %s rejects negatives" % (
                w, r["text"], t["text"]))
        if "warn" in r and "warn" in t:
            fail("%s: both %s and its target carry a warning" % (w, r["text"]))


def check_rings(rows):
    # Pruning walks the ring of every row it considers; joined rows it keeps as they are.
    for i, r in enumerate(rows):
        if r["neg_n"] in (-1, i) or r["class_flags"] & (1 << CLASS_BITS["joined"]):
            continue
        seen = set()
        j = i
        while True:
            if j in seen:
                fail("%s: negative ring from %s does not come back" % (r["where"], r["text"]))
            seen.add(j)
            j = rows[j]["neg_n"]
            if j == -1:
                fail("%s: negative ring from %s ends" % (r["where"], r["text"]))
            if j == i:
                break


def build_implied(rows, index):
    """The rule sets: {set: [(trigger index, [(implied index, rule)])]} in table order of the
    triggers, implied options in the order written."""
    sets = {name: [] for name in IMPLIED_SETS}
    errors = []
    for i, r in enumerate(rows):
        per_set = {}
        for name, text, rule, where in r["implies"]:
            if text not in index:
                errors.append("%s: %s implies %s, which is not an option" % (where, r["text"], text))
                continue
            t = rows[index[text]]
            if "alias" in t:
                errors.append("%s: %s implies the alias %s" % (where, r["text"], text))
            implied = per_set.setdefault(name, [])
            if any(j == index[text] for j, _ in implied):
                errors.append("%s: %s implies %s twice for %s" % (where, r["text"], text, name))
            implied.append((index[text], rule))
        for name, implied in per_set.items():
            needed = IMPLIED_SETS[name][1]
            for c in needed:
                bit = 1 << (LANGUAGES.index(c) if c in LANGUAGES else CLASS_BITS[c])
                if not r["class_flags"] & bit:
                    errors.append("%s: %s has rules for %s but lacks class %s, so they never "
                                  "apply" % (r["where"], r["text"], name, c))
            sets[name].append((i, implied))
    if errors:
        fail("bad implied options:\n  " + "\n  ".join(errors))
    return sets


def check_implied(sets):
    bad = []
    for name, (triggers, entries) in EXPECTED_IMPLIED.items():
        got = (len(sets[name]), sum(len(implied) for _, implied in sets[name]))
        if got != (triggers, entries):
            bad.append("%s: expected %d triggers and %d implied options, got %d and %d" % (
                name, triggers, entries, got[0], got[1]))
    if bad:
        fail("implied options drifted from their expected shape:\n  " + "\n  ".join(bad))


# The options whose variables the preprocessor reads, and how many there are.
EXPECTED_CPP_COPIES = 30


def build_cpp_copies(rows):
    """The (row, field, level) pairings of the "cpp" fields, in table order."""
    copies = []
    fields = {}
    for r in rows:
        if "cpp" not in r:
            continue
        field, _, how = r["cpp"].partition(",")
        if not re.fullmatch(r"[a-z_][a-z0-9_]*", field) or how not in ("", "level"):
            fail("%s: cpp needs a field name, optionally followed by \",level\"" % r["where"])
        if not r.get("var") or r.get("kind", "integer") not in ("integer", "enum"):
            fail("%s: cpp needs an integer or enumeration variable" % r["where"])
        if field in fields:
            fail("%s: cpp field %s is already set by %s" % (r["where"], field, fields[field]))
        fields[field] = r["text"]
        copies.append((r, field, how == "level"))
    if len(copies) != EXPECTED_CPP_COPIES:
        fail("expected %d preprocessor option copies, got %d" % (EXPECTED_CPP_COPIES,
                                                                 len(copies)))
    return copies


def emit_cpp_copies(path, copies):
    out = []
    out.append("// Generated by options/gen_option_table.py from the cpp fields of")
    out.append("// options/defs/options.def; do not edit.")
    out.append('#include "options/preprocessor_options.h"')
    out.append("")
    out.append("void preprocessor_options_from_option(const option_values* values, size_t index,")
    out.append("                                      cpp_option_set* record) {")
    out.append("  switch (index) {")
    for r, field, level in copies:
        value = "values->%s" % r["var"] if level else "values->%s != 0" % r["var"]
        out.append("  case %s:" % code_name(r["text"]))
        out.append("    record->%s = static_cast<decltype(record->%s)>(%s);" % (field, field, value))
        out.append("    return;")
    out.append("  default:")
    out.append("    return;")
    out.append("  }")
    out.append("}")
    out.append("")
    out.append("void preprocessor_options_to_values(option_values* values, "
               "const cpp_option_set* record) {")
    for r, field, _ in copies:
        out.append("  values->%s = static_cast<decltype(values->%s)>(record->%s);" % (
            r["var"], r["var"], field))
    out.append("}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def emit_implied(path, rows, sets):
    out = []
    out.append("// Generated by options/gen_option_table.py from options/defs/; do not edit.")
    out.append('#include "options/implied_options_table.h"')
    out.append("")
    out.append("namespace {")
    for name in IMPLIED_SETS:
        for k, (trigger, implied) in enumerate(sets[name]):
            out.append("// %s" % rows[trigger]["text"])
            out.append("const implied_option %s_implied_%d[] = {" % (name, k))
            for j, rule in implied:
                out.append("  {%s, %s},  // %s" % (code_name(rows[j]["text"]), IMPLIED_RULES[rule],
                                                   rows[j]["text"]))
            out.append("};")
        out.append("const implication %s_rules[] = {" % name)
        for k, (trigger, implied) in enumerate(sets[name]):
            out.append("  {%s, %s_implied_%d, %d}," % (code_name(rows[trigger]["text"]), name, k,
                                                     len(implied)))
        if not sets[name]:
            out.append("  {0, nullptr, 0},")
        out.append("};")
    out.append("}  // namespace")
    out.append("")
    for name in IMPLIED_SETS:
        out.append("const implication_table %s_implications = {%s_rules, %d};" % (
            name, name, len(sets[name])))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def c_type(r, enums):
    kind = KINDS[r["kind_n"]]
    wide = r["props"] & (1 << PROP_BITS["wide"])
    if kind in ("bit-clear", "bit-set", "size"):
        return "int64_t"
    if kind == "string":
        return "const char*"
    if kind == "deferred":
        return "vec<deferred_option>*"
    if kind == "enum":
        return "unsigned char" if enums[r["enum_n"]]["size"] == 1 else "int"
    return "int64_t" if wide else "int"


def lay_out_variables(rows, enums):
    """Variables in order of first use, each aligned to its size; returns (name, type, init)."""
    fields = {}
    order = []
    for r in rows:
        v = r.get("var")
        if not v:
            if "init" in r:
                fail("%s: init needs var" % r["where"])
            continue
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", v):
            fail("%s: bad variable name %r" % (r["where"], v))
        ct = c_type(r, enums)
        if v in fields:
            if fields[v]["type"] != ct:
                fail("%s: variable %s used as %s and as %s" % (r["where"], v, fields[v]["type"], ct))
            if "init" in r:
                if fields[v]["init"] not in (None, r["init"]):
                    fail("%s: conflicting init for %s" % (r["where"], v))
                fields[v]["init"] = r["init"]
        else:
            fields[v] = {"type": ct, "init": r.get("init")}
            order.append(v)
    for r in rows:
        kind = KINDS[r["kind_n"]]
        if kind in ("equal", "bit-clear", "bit-set", "size", "enum", "deferred") \
                and not r.get("var"):
            fail("%s: kind %s needs a variable" % (r["where"], kind))
        if kind in ("bit-clear", "bit-set", "size") and not r["props"] & (1 << PROP_BITS["wide"]):
            fail("%s: kind %s needs the wide flag" % (r["where"], kind))
    return [(v, fields[v]["type"], fields[v]["init"]) for v in order]


def parse_fields(path, layout):
    """The handler-only fields of fields.def, appended to the layout as (name, type, init)."""
    taken = {v for v, _, _ in layout}
    out = []
    # Definitions without handler-only fields (a trimmed copy in a test) give none.
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = "%s:%d" % (os.path.basename(path), lineno)
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) not in (2, 3):
                fail("%s: expected NAME, TYPE and an optional default" % where)
            name, ctype = parts[0], parts[1]
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
                fail("%s: bad field name %r" % (where, name))
            if name in taken:
                fail("%s: field %s already exists" % (where, name))
            taken.add(name)
            out.append((name, ctype, parts[2] if len(parts) == 3 else None))
    return out


def count(rows, enums, layout):
    got = {}
    got["rows"] = len(rows)
    for c in ("driver", "params", "target", "common"):
        got[c + " rows"] = sum(1 for r in rows if r["class_flags"] & (1 << CLASS_BITS[c]))
    got["enumerations"] = len(enums)
    got["enumeration rows"] = sum(1 for r in rows if KINDS[r["kind_n"]] == "enum")
    got["rows without help"] = sum(1 for r in rows if "help" not in r)
    got["rows with a range"] = sum(1 for r in rows if r["range_n"] != (-1, -1))
    n = len(rows)
    got["back chains"] = sum(1 for r in rows if r["back_chain"] != n)
    got["negative index self"] = sum(1 for i, r in enumerate(rows) if r["neg_n"] == i)
    got["negative index none"] = sum(1 for r in rows if r["neg_n"] == -1)
    got["negative index ring"] = n - got["negative index self"] - got["negative index none"]
    got["rows with variables"] = sum(1 for r in rows if r.get("var"))
    got["variable places"] = len(layout)
    for p, b in PROP_BITS.items():
        got["prop " + p] = sum(1 for r in rows if r["props"] & (1 << b))
    got["prop separate-count"] = sum(1 for r in rows if (r["props"] >> 1) & 3)
    for i, k in enumerate(KINDS):
        got["kind " + k] = sum(1 for r in rows if r["kind_n"] == i)
    return got


def check_counts(rows, enums, layout):
    got = count(rows, enums, layout)
    bad = ["%s: expected %d, got %d" % (k, v, got[k]) for k, v in EXPECTED.items() if got[k] != v]
    for i, r in enumerate(rows):
        links, j = 0, r["back_chain"]
        while j != len(rows):
            links += 1
            j = rows[j]["back_chain"]
        if links > 2:
            bad.append("back chain of %s is %d links long" % (r["text"], links))
    if bad:
        fail("option table drifted from its expected shape:\n  " + "\n  ".join(bad))
    return got


def emit_header(path, rows, enums, layout, fields):
    n = len(rows)
    out = []
    out.append("// Generated by options/gen_option_table.py from options/defs/; do not edit.")
    out.append("// Regenerated by the build whenever the definitions or the generator change.")
    out.append("#pragma once")
    out.append("#include <cstddef>")
    out.append("#include <cstdint>")
    out.append("")
    out.append("struct deferred_option;")
    out.append("template <typename T> struct vec;")
    out.append("")
    out.append("// Row indices of the option table, in table order.")
    out.append("enum option_code : unsigned {")
    names = set()
    for i, r in enumerate(rows):
        cn = code_name(r["text"])
        if cn in names:
            fail("%s: index name %s is not unique" % (r["where"], cn))
        names.add(cn)
        out.append("  %s = %d," % (cn, i))
    out.append("};")
    out.append("")
    out.append("inline constexpr size_t option_table_rows = %d;" % n)
    out.append("inline constexpr size_t option_unknown = %d;" % (n + 1))
    out.append("inline constexpr size_t option_ignored = %d;" % (n + 2))
    out.append("inline constexpr size_t option_removed = %d;" % (n + 3))
    out.append("inline constexpr size_t option_program_name = %d;" % (n + 4))
    out.append("inline constexpr size_t option_input_file = %d;" % (n + 5))
    out.append("inline constexpr size_t option_enum_count = %d;" % len(enums))
    out.append("")
    out.append("// Every option variable; rows address them by offset (option_descriptor).")
    out.append("struct option_values {")
    for v, t, _ in layout + fields:
        m = re.fullmatch(r"(.*)\[(\d+)\]", t)
        out.append("  %s %s%s;" % ((m.group(1), v, "[%s]" % m.group(2)) if m else (t, v, "")))
    out.append("};")
    out.append("")
    out.append("// The values every run starts from.")
    out.append("extern const option_values option_values_defaults;")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def emit_data(path, rows, enums, layout, fields):
    n = len(rows)
    out = []
    out.append("// Generated by options/gen_option_table.py from options/defs/; do not edit.")
    out.append('#include "options/option_table.h"')
    out.append("")
    out.append("#include <cstddef>")
    out.append("")
    out.append("namespace {")
    for i, e in enumerate(enums):
        out.append("const option_enum_value enum_values_%d[] = {" % i)
        for text, value, flags in e["values"]:
            out.append("  {%s, %d, %du}," % (c_string(text), value, flags))
        out.append("  {nullptr, 0, 0u},")
        out.append("};")
        ct = "unsigned char" if e["size"] == 1 else "int"
        out.append("void enum_set_%d(void* var, int value) { *static_cast<%s*>(var) = "
                   "static_cast<%s>(value); }" % (i, ct, ct))
        if e["size"] == 1:
            out.append("int enum_get_%d(const void* var) { return *static_cast<const unsigned "
                       "char*>(var); }" % i)
        else:
            out.append("int enum_get_%d(const void* var) { return *static_cast<const int*>(var); }"
                       % i)
    out.append("}  // namespace")
    out.append("")
    out.append("const option_enum option_enum_table[] = {")
    for i, e in enumerate(enums):
        out.append("  {%s, %s, enum_values_%d, %d, enum_set_%d, enum_get_%d}," % (
            c_string(e["help"]), c_string(e["unknown"]), i, e["size"], i, i))
    out.append("};")
    out.append("")
    out.append("const size_t option_count = %d;" % n)
    out.append("")
    out.append("const option_descriptor option_table[] = {")
    for i, r in enumerate(rows):
        off = "offsetof(option_values, %s)" % r["var"] if r.get("var") else "0xffff"
        lo, hi = r["range_n"]
        out.append("  {%s, %s, %s, %s, %s, %s, %d, %d, %d, %d, 0x%xu, 0x%xu, %s, %d, %d, "
                   "%dLL, %d, %d}," % (
                       c_string(r["text"]), c_string(r.get("help")), c_string(r.get("missing")),
                       c_string(r.get("warn")), c_string(r.get("alias-arg")),
                       c_string(r.get("alias-negarg")), r["alias_n"], r["back_chain"],
                       len(r["text"]) - 1, r["neg_n"], r["class_flags"], r["props"], off,
                       r["enum_n"], r["kind_n"], r["value_n"], lo, hi))
    out.append("};")
    out.append("")
    out.append("static_assert(sizeof(option_values) < 0xffff, \"variable offsets are 16-bit\");")
    out.append("")
    out.append("const option_values option_values_defaults = {")
    for v, t, init in layout + fields:
        if init is None:
            val = "nullptr" if t.endswith("*") else "{}" if t.endswith("]") else "0"
        else:
            val = init
        out.append("  %s,  // %s" % (val, v))
    out.append("};")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_option_table.py DEFS_DIR OUT_DIR\n")
        return 2
    defs, outdir = argv[1], argv[2]
    try:
        rows = parse_options(os.path.join(defs, "options.def"))
        enums = parse_enums(os.path.join(defs, "enums.def"))
        index, layout = build(rows, enums)
        implied = build_implied(rows, index)
        copies = build_cpp_copies(rows)
        check_counts(rows, enums, layout)
        check_implied(implied)
        fields = parse_fields(os.path.join(defs, "fields.def"), layout)
        os.makedirs(outdir, exist_ok=True)
        emit_header(os.path.join(outdir, "option_codes.h"), rows, enums, layout, fields)
        emit_data(os.path.join(outdir, "option_table_data.cc"), rows, enums, layout, fields)
        emit_implied(os.path.join(outdir, "implied_options_data.cc"), rows, implied)
        emit_cpp_copies(os.path.join(outdir, "preprocessor_options_data.cc"), copies)
    except DefsError as e:
        sys.stderr.write("gen_option_table.py: error: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
