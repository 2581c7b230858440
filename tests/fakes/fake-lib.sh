# Shared by the fake programs of this directory: logging of the argument vector and of the
# environment variables the driver exports, and the -o output name.
#
# FAKE_LOG names the log file (appended to; nothing is logged when it is unset). Each run
# writes one line "<program>: <arg> <arg> ..." (arguments separated by one blank), then one
# line "<program> env NAME=value" per exported variable that is set.

fake_log() {
  prog=$1
  shift
  [ -n "${FAKE_LOG:-}" ] || return 0
  {
    printf '%s:' "$prog"
    for a in "$@"; do printf ' %s' "$a"; done
    printf '\n'
    for v in COLLECT_KOB COLLECT_KOB_OPTIONS COLLECT_AS_OPTIONS COMPILER_PATH LIBRARY_PATH \
      MAKEFLAGS VOLE_DRIVER_COMMAND_LINE; do
      eval "val=\${$v-}"
      eval "isset=\${$v+set}"
      [ -n "$isset" ] && printf '%s env %s=%s\n' "$prog" "$v" "$val"
    done
  } >>"$FAKE_LOG"
}

# Sets fake_output to the argument of the last -o (empty when there is none; "-" is standard
# output).
fake_output_of() {
  fake_output=
  while [ $# -gt 0 ]; do
    case $1 in
    -o)
      shift
      fake_output=${1-}
      [ "$fake_output" = - ] && fake_output=/dev/stdout
      ;;
    esac
    [ $# -gt 0 ] && shift
  done
}

# Prints the arguments shell-quoted, each "@file" that names a readable file replaced by the
# arguments it holds (blanks, quotes and backslashes escaped by a backslash, a line feed
# quoted), for `eval "set -- $(fake_expand_args "$@")"`.
fake_expand_args() {
  python3 - "$@" <<'PY'
import shlex, sys
def words(text):
    out, cur, have, i = [], [], False, 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            cur.append(text[i + 1]); have = True; i += 2; continue
        if c in "'\"":
            j = text.find(c, i + 1)
            j = len(text) if j < 0 else j
            cur.append(text[i + 1:j]); have = True; i = j + 1; continue
        if c.isspace():
            if have: out.append("".join(cur))
            cur, have = [], False
        else:
            cur.append(c); have = True
        i += 1
    if have: out.append("".join(cur))
    return out
args = []
for a in sys.argv[1:]:
    if a.startswith("@"):
        try:
            args += words(open(a[1:]).read()); continue
        except OSError:
            pass
    args.append(a)
print(" ".join(shlex.quote(a) for a in args))
PY
}
