#!/bin/sh
# The generator refuses a list whose sections do not hold: a name moved out of its section,
# a wrong last name, a repeated name.
set -u
gen=$1 def=$2 dir=$3
mkdir -p "$dir"
fails() {
  if python3 "$gen" "$dir/bad.def" "$dir/bad.h" 2> "$dir/err"; then
    echo "accepted: $1"; exit 1
  fi
  grep -q "$2" "$dir/err" || { echo "wrong message for $1:"; cat "$dir/err"; exit 1; }
}
python3 "$gen" "$def" "$dir/good.h" || exit 1
sed 's/^_parent _tag off space time$/_parent _tag off time/' "$def" > "$dir/bad.def"
fails "a section short of a name" "section Plain: 4 names"
sed 's/^section Ada_2022_Keyword 1 some some$/section Ada_2022_Keyword 1 some sum/' "$def" > "$dir/bad.def"
fails "a wrong last name" "expected 1 from some to sum"
sed -e 's/^_parent _tag off space time$/_parent _tag off space _tag/' \
    -e 's/^section Plain 5 _parent time$/section Plain 5 _parent _tag/' "$def" > "$dir/bad.def"
fails "a repeated name" "_tag appears twice"
sed 's/^keyword abort 69$/keyword abort 68/' "$def" > "$dir/bad.def"
fails "a keyword with another token's code" "abort does not have the code"
echo ok
