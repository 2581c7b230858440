#!/usr/bin/env python3
"""Preprocesses headers with pp-tool and with clang -E and compares the token streams.

usage: compare_with_clang.py --work DIR [--lang N --std STD [--cxx]] [-D TEXT]...
                             [--host-chain DIR] [-isystem DIR]... HEADER|UNIT.c...

A HEADER is preprocessed as the unit "#include <HEADER>"; a name ending in ".c" is a unit of
its own. --cxx reads the units as C++ (clang -x c++). Each -D TEXT defines a macro for both.
--host-chain DIR searches the machine's C library headers (/usr/include/MULTIARCH, with
clang's multiarch name, and /usr/include) and then DIR, which stands in for the compiler's
own headers (stddef.h, stdarg.h, limits.h), before the -isystem directories.

Both preprocessors get the same search chain (-nostdinc for clang, then the -isystem
directories in order) and the same predefined macros: clang's (clang -dM), given to pp-tool
in a command-line include, less the ones pp-tool's reader defines itself. The built-in
feature queries that pp-tool installs no hooks for (__has_builtin, __has_feature and their
kin) are undefined in clang, so that both take the same branches. Pragma lines are compared
too: clang writes them as "#pragma ...", pp-tool's client as "unknown pragma ...".

For each header a line "HEADER: N tokens, same" or the first difference with some context;
the exit status is 1 when any header differs.
"""
import argparse
import os
import re
import subprocess
import sys

# Built-ins of clang that ask the compiler proper; pp-tool installs none of them.
FEATURE_QUERIES = [
    "__has_builtin", "__has_feature", "__has_extension", "__has_attribute",
    "__has_cpp_attribute", "__has_c_attribute", "__has_declspec_attribute",
    "__is_identifier", "__has_warning", "__is_target_arch", "__is_target_vendor",
    "__is_target_os", "__is_target_environment",
]

PUNCTUATORS = sorted("""
%:%: ... <<= >>= <=> ->* :: ## #@ -> ++ -- << >> <= >= == != && || *= /= %= += -= &= ^= |=
.* <: :> <% %> %: [ ] ( ) { } . & * + - ~ ! / % < > ^ | ? : ; = , # @ \\ ` $
""".split(), key=len, reverse=True)

TOKEN = re.compile(
    r"""(?P<space>\s+)
      | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\((?:.|\n)*?\)(?P=delim)"
          | (?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
          | (?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
      | (?P<number>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
      | (?P<name>[A-Za-z_$\x80-\xff][A-Za-z0-9_$\x80-\xff]*)
      | (?P<punct>""" + "|".join(re.escape(p) for p in PUNCTUATORS) + r""")
      | (?P<other>.)""", re.VERBOSE | re.DOTALL)


def tokens(text):
    out = []
    for m in TOKEN.finditer(text):
        if m.lastgroup != "space":
            out.append(m.group(0))
    return out


def lines_to_tokens(text, pragma_prefix):
    """Tokens of a preprocessed text; a pragma line becomes "#pragma" and its tokens."""
    result = []
    for line in text.split("\n"):
        stripped = line.strip()
        if stripped.startswith(pragma_prefix):
            result.append("#pragma")
            result.extend(tokens(stripped[len(pragma_prefix):]))
        else:
            result.extend(tokens(line))
    return result


def run(argv):
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--clang", default="clang")
    parser.add_argument("--pp-tool", default="pp-tool")
    parser.add_argument("--lang", default="3")
    parser.add_argument("--std", default="gnu17")
    parser.add_argument("--cxx", action="store_true")
    parser.add_argument("-D", action="append", default=[], dest="defines")
    parser.add_argument("--host-chain")
    parser.add_argument("-isystem", action="append", default=[], dest="dirs")
    parser.add_argument("headers", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    if args.host_chain:
        status, multiarch, _ = run([args.clang, "-print-multiarch"])
        host = ["/usr/include"]
        arch_dir = os.path.join("/usr/include", multiarch.strip())
        if status == 0 and multiarch.strip() and os.path.isdir(arch_dir):
            host.insert(0, arch_dir)
        args.dirs = host + [args.host_chain] + args.dirs

    clang_base = [args.clang, "-E", "-x", "c++" if args.cxx else "c", "-std=" + args.std,
                  "-nostdinc", "-Wno-builtin-macro-redefined"]
    clang_base += ["-U" + q for q in FEATURE_QUERIES]
    for d in args.dirs:
        clang_base += ["-isystem", d]

    # clang's predefined macros, less the reader's own.
    status, defined, err = run(clang_base + ["-dM", os.devnull])
    if status != 0:
        sys.exit("clang -dM failed: " + err)
    empty = os.path.join(args.work, "empty.c")
    open(empty, "w").close()
    status, own, err = run([args.pp_tool, "--lang=" + args.lang, "--macros", empty])
    if status != 0:
        sys.exit("pp-tool --macros failed: " + err)
    own_names = {line.split()[0] for line in own.splitlines() if line}
    predefs = os.path.join(os.path.abspath(args.work), "predefined.h")
    with open(predefs, "w") as f:
        for line in defined.splitlines():
            parts = line.split(None, 2)
            if len(parts) >= 2 and parts[0] == "#define" and parts[1] not in own_names:
                f.write(line + "\n")

    pp_base = [args.pp_tool, "--lang=" + args.lang, "--text", "--include", predefs]
    for text in args.defines:
        clang_base += ["-D", text]
        pp_base += ["-D", text]
    for d in args.dirs:
        pp_base += ["-isystem", d]

    failed = False
    for header in args.headers:
        name = os.path.basename(header) if header.endswith(".c") else header
        if header.endswith(".c"):
            unit = header
        else:
            unit = os.path.join(args.work, re.sub(r"[^A-Za-z0-9]", "_", header) + ".c")
            with open(unit, "w") as f:
                f.write("#include <%s>\n" % header)
        status, clang_text, err = run(clang_base + ["-P", unit])
        if status != 0:
            print("%s: clang failed: %s" % (name, err.strip()))
            failed = True
            continue
        status, pp_text, err = run(pp_base + [unit])
        if status != 0:
            print("%s: pp-tool failed (status %d): %s" % (name, status, err.strip()))
            failed = True
            continue
        expected = lines_to_tokens(clang_text, "#pragma")
        got = lines_to_tokens(pp_text, "unknown pragma")
        if expected == got:
            print("%s: %d tokens, same" % (name, len(got)))
            continue
        failed = True
        first = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b),
                     min(len(expected), len(got)))
        print("%s: differs at token %d of %d (clang) and %d (pp-tool)" %
              (name, first, len(expected), len(got)))
        print("  clang:   " + " ".join(expected[max(0, first - 8):first + 8]))
        print("  pp-tool: " + " ".join(got[max(0, first - 8):first + 8]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
