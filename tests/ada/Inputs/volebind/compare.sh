#!/bin/sh
# Checks the structure of a binder file that volebind wrote, then compares its spec and body
# with a golden file that holds both ("--- spec" and "--- body" before each), the test's
# directory written as @T@ and the toolset's version text as @VERSION@.
# Usage: compare.sh GOLDEN TEST_DIR [BINDER_FILE_BASE (default b~main)]
# The normalised text is left in BASE.golden, from which a reviewed golden file is taken.
set -eu
golden=$1
t=$2
base=${3:-b~main}
python3 "$(dirname "$0")/check-binder-file.py" "$base.ads" "$base.adb"
{
  echo "--- spec"
  cat "$base.ads"
  echo "--- body"
  cat "$base.adb"
} | sed -e "s|$t|@T@|g" -e 's|VOLE Version: [^"]*|VOLE Version: @VERSION@|' > "$base.golden"
diff -u "$golden" "$base.golden"
