#!/usr/bin/env python3
"""Generates the table of option documentation URL suffixes.

Usage: gen_doc_urls.py DEFS_DIR OUT_DIR

Reads DEFS_DIR/options.def (the same definitions as gen_option_table.py) and writes
OUT_DIR/doc_url_data.cc: for every documented option, the manual page and index anchor of
its entry, as (option index, language condition, suffix) rows in index order, language
suffixes (Algol 68, D, Fortran) before the general one.

An option is documented when it has help text and is neither undocumented nor a parameter
(parameters share the one entry of --param). The manual follows from the option's languages
(the D, Fortran and Algol 68 manuals for options of those languages, the general manual for
the C family and the language-independent, driver and target options), the page from the
rules below, and the anchor from the documented spelling: "index-" and the option text
without its dash, a joined option without its "=", escaped as the manuals' generator
escapes index names. The entries in OVERRIDES are the places where the manuals index an
option elsewhere or under another name; they win over the rules.
"""

import os
import re
import sys

# The definitions reader is shared with the option table generator; the source tree gets no
# byte-code cache from the import.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_option_table as table  # noqa: E402

# Totals of the generated table; a change to the definitions or the rules that moves one of
# them stops the build until it is updated here. The table covers every option index; the
# other totals are those of our own definitions (the release manuals index fewer options,
# since many of ours are documented only by their help text).
EXPECTED = {
    "indices": 2489,
    "indices with a suffix": 1725,
    "indices without a suffix": 764,
    "indices with a language suffix": 233,
    "indices with only language suffixes": 219,
    "pages": 30,
}

ALGOL68, D, FORTRAN = 0x8, 0x80, 0x100
GENERAL = 0
C_FAMILY = {"C", "C++", "ObjC", "ObjC++"}

# Per option text: the full list of (condition, suffix), or [] for no entry.
OVERRIDES = {
    "-###": [(GENERAL, "kob/Overall-Options.html#index-_0023_0023_0023")],
    "--help": [(GENERAL, "kob/Overall-Options.html#index-help")],
    "--help=": [(GENERAL, "kob/Overall-Options.html#index-help")],
    "-B": [(D, "olmdc/Directory-Options.html#index-B"),
           (GENERAL, "kob/Directory-Options.html#index-B")],
    "-H": [(D, "olmdc/Code-Generation.html#index-H"),
           (FORTRAN, "olmfortran/Preprocessing-Options.html#index-H"),
           (GENERAL, "kob/Preprocessor-Options.html#index-H")],
    "-Hd": [(D, "olmdc/Code-Generation.html#index-Hd")],
    "-Hf": [(D, "olmdc/Code-Generation.html#index-Hf")],
    "-Werror": [(D, "olmdc/Warnings.html#index-Werror"),
                (FORTRAN, "olmfortran/Error-and-Warning-Options.html#index-Werror"),
                (GENERAL, "kob/Warning-Options.html#index-Werror")],
    "-Werror=": [(D, "olmdc/Warnings.html#index-Werror"),
                 (FORTRAN, "olmfortran/Error-and-Warning-Options.html#index-Werror"),
                 (GENERAL, "kob/Warning-Options.html#index-Werror")],
    "-defaultlib=": [(D, "olmdc/Linking.html#index-defaultlib_003d")],
    "-debuglib=": [(D, "olmdc/Linking.html#index-debuglib_003d")],
    "-D": [(GENERAL, "kob/Preprocessor-Options.html#index-D-1")],
    # The manual indexes each sanitizer ("fsanitize=address", ...), not the option itself.
    "-fsanitize=": [],
}

OVERALL = {"-###", "--help", "--help=", "--target-help", "--version", "-c", "-S", "-E", "-o",
           "-v", "-x", "-pipe", "-pass-exit-codes", "-specs=", "-wrapper", "-dumpbase",
           "-dumpbase-ext", "-dumpdir", "-fplugin=", "-fplugin-arg-", "-Q", "-quiet",
           "-version", "--compile-std-module"}
LINK = {"-l", "-s", "-r", "-t", "-u", "-z", "-e", "-T", "-pie", "-no-pie", "-static-pie",
        "-rdynamic", "-symbolic", "-pthread", "-nostartfiles", "-nodefaultlibs", "-nolibc",
        "-nostdlib", "-nostdlib++", "-Xlinker", "-Wl,", "-flinker-output=",
        "-fuse-linker-plugin"}
DIRECTORY = {"-B", "-L", "-F", "-I", "-I-", "-iquote", "-isystem", "-idirafter", "-iprefix",
             "-iwithprefix", "-iwithprefixbefore", "-isysroot", "-imultilib", "--sysroot=",
             "-no-canonical-prefixes", "--no-sysroot-suffix", "-nostdinc", "-nostdinc++",
             "-J", "-imultiarch"}
PREPROCESSOR = {"-D", "-U", "-H", "-C", "-CC", "-P", "-undef", "-Xpreprocessor", "-Wp,",
                "-include", "-imacros", "-trigraphs", "-traditional", "-traditional-cpp",
                "-no-integrated-cpp", "-cpp", "-nocpp", "-fmacro-prefix-map=", "-A"}
ASSEMBLER = {"-Xassembler", "-Wa,"}


def general_page(r, cl, text):
    if text in OVERALL:
        return "Overall-Options"
    if text in ASSEMBLER:
        return "Assembler-Options"
    if text in LINK or re.match(r"-(static|shared)(-|$)|-fuse-ld=", text):
        return "Link-Options"
    if text in DIRECTORY:
        return "Directory-Options"
    if text in PREPROCESSOR or re.match(r"-M|-d[A-Z]$|-f(directives-only|preprocessed|"
                                        r"working-directory|(wide-)?exec-charset|"
                                        r"input-charset|extended-identifiers)", text):
        return "Preprocessor-Options"
    if re.match(r"-fanalyzer|-fdump-analyzer", text) or text == "-Wanalyzer":
        return "Static-Analyzer-Options"
    if re.match(r"-print-|-dump|-save-temps|-time|-fdump-|-fdbg-cnt|-fcompare-debug|"
                r"-fmem-report|-ftime-report|-fstats|-fchecking|-fself-test|-freport-bug|"
                r"-fdisable-|-fenable-|-fopt-info|-fsave-optimization-record|-d$", text):
        return "Developer-Options"
    if re.match(r"-fdiagnostics-|-fmessage-length=", text):
        return "Diagnostic-Message-Formatting-Options"
    if "warning" in cl or text == "-w" or re.match(r"-pedantic|-fmax-errors=", text):
        return "Warning-Options"
    if re.match(r"-fsanitize|-finstrument-|-fprofile|-fstack-protector|-fstack-clash|"
                r"-fcf-protection|-fharden|-ftest-coverage|-fcondition-coverage|"
                r"-fpath-coverage|-fpatchable-function-entry|-fvtv|-coverage$|-pg$|-p$|"
                r"-fhardened$|-fstack-check|-fstack-limit", text):
        return "Instrumentation-Options"
    if re.match(r"-g|-fvar-tracking|-fdebug-|-feliminate-|-femit-struct-debug|"
                r"-femit-class-debug|-fno-merge-debug|-fdwarf2-cfi-asm", text):
        return "Debugging-Options"
    if "optimization" in cl or re.match(r"-O", text):
        return "Optimize-Options"
    if "target" in cl:
        return "RS_002f6000-and-PowerPC-Options"
    langs = cl & C_FAMILY
    if langs and not langs & {"C", "ObjC"}:
        return "C_002b_002b-Dialect-Options"
    if langs and "C" not in langs and "C++" not in langs:
        return "Objective-C-and-Objective-C_002b_002b-Dialect-Options"
    if langs:
        return "C-Dialect-Options"
    if "driver" in cl and "common" not in cl:
        return "Overall-Options"
    return "Code-Gen-Options"


def d_page(cl, text):
    if "warning" in cl:
        return "Warnings"
    if text in DIRECTORY:
        return "Directory-Options"
    if text in LINK or re.match(r"-(static|shared)-|-nophoboslib|-defaultlib|-debuglib", text):
        return "Linking"
    if re.match(r"-H|-M|-X|-fdoc|-fdump-d|-fsave-mixins", text):
        return "Code-Generation"
    return "Runtime-Options"


def fortran_page(cl, text):
    if "warning" in cl or re.match(r"-pedantic|-fmax-errors=|-fsyntax-only", text):
        return "Error-and-Warning-Options"
    if text in DIRECTORY:
        return "Directory-Options"
    if text in PREPROCESSOR or re.match(r"-M|-d[A-Z]$", text):
        return "Preprocessing-Options"
    if text in LINK or re.match(r"-static-", text):
        return "Link-Options"
    if re.match(r"-fbacktrace|-fdebug-|-fdump-|-ffpe-", text):
        return "Debugging-Options"
    if "optimization" in cl or re.match(r"-fcheck|-fcoarray|-finit-|-frecursive|-fmax-stack|"
                                        r"-fno-automatic|-fstack-arrays", text):
        return "Code-Gen-Options"
    return "Fortran-Dialect-Options"


def algol68_page(cl, text):
    if "warning" in cl:
        return "Warnings-options"
    if text in DIRECTORY:
        return "Directory-options"
    return "Dialect-options"


def escape(name):
    out = []
    for ch in name:
        if ch.isascii() and (ch.isalnum() or ch == "-"):
            out.append(ch)
        else:
            out.append("_%04x" % ord(ch))
    return "".join(out)


def anchor(r):
    spelling = r["text"][1:]
    if spelling.startswith("-"):
        spelling = spelling[1:]
    if spelling.endswith("=") and len(spelling) > 1:
        spelling = spelling[:-1]
    return "index-" + escape(spelling)


def suffixes_for(r):
    text = r["text"]
    if text in OVERRIDES:
        return OVERRIDES[text]
    cl = set(r.get("class", "").split(","))
    if "help" not in r or "undocumented" in cl or "params" in cl or "alias" in r:
        return []
    a = anchor(r)
    out = []
    if "Algol68" in cl:
        out.append((ALGOL68, "olma68/%s.html#%s" % (algol68_page(cl, text), a)))
    if "D" in cl:
        out.append((D, "olmdc/%s.html#%s" % (d_page(cl, text), a)))
    if "Fortran" in cl:
        out.append((FORTRAN, "olmfortran/%s.html#%s" % (fortran_page(cl, text), a)))
    if cl & (C_FAMILY | {"common", "driver", "target"}):
        out.append((GENERAL, "kob/%s.html#%s" % (general_page(r, cl, text), a)))
    return out


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_doc_urls.py DEFS_DIR OUT_DIR\n")
        return 2
    try:
        rows = table.parse_options(os.path.join(argv[1], "options.def"))
    except table.DefsError as e:
        sys.stderr.write("gen_doc_urls.py: %s\n" % e)
        return 1
    rows.sort(key=lambda r: r["text"].encode())
    texts = {r["text"] for r in rows}
    for text in OVERRIDES:
        if text not in texts:
            sys.stderr.write("gen_doc_urls.py: override for unknown option %s\n" % text)
            return 1
    table_rows = []
    got = dict.fromkeys(EXPECTED, 0)
    got["indices"] = len(rows)
    pages = set()
    for i, r in enumerate(rows):
        entries = suffixes_for(r)
        conds = [c for c, _ in entries]
        if entries:
            got["indices with a suffix"] += 1
        else:
            got["indices without a suffix"] += 1
        if any(conds):
            got["indices with a language suffix"] += 1
            if GENERAL not in conds:
                got["indices with only language suffixes"] += 1
        for c, s in entries:
            pages.add(s.split("#")[0])
            table_rows.append((i, r["text"], c, s))
    got["pages"] = len(pages)
    bad = ["%s: expected %s, got %d" % (k, v, got[k]) for k, v in EXPECTED.items()
           if v is not None and got[k] != v]
    if bad:
        sys.stderr.write("gen_doc_urls.py: the URL table drifted:\n  %s\n" % "\n  ".join(bad))
        return 1

    os.makedirs(argv[2], exist_ok=True)
    out = os.path.join(argv[2], "doc_url_data.cc")
    lines = ["// Generated by options/gen_doc_urls.py from options/defs/options.def; do not edit.",
             "// Regenerated by the build.",
             '#include "options/doc_urls.h"', "",
             "const option_url_row option_url_rows[] = {"]
    for i, text, c, s in table_rows:
        lines.append("    {%s, 0x%x, %s}," % (table.code_name(text), c, table.c_string(s)))
    lines.append("};")
    lines.append("const size_t option_url_row_count = %d;" % len(table_rows))
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
