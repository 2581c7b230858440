#!/bin/bash
# Completes the last word of a command line the way bash does at the prompt, with the
# completion script $1 sourced: $2 is the line (the cursor at its end). Prints each reply
# on a line of its own, or "(no replies)".
source "$1" || exit 1
line=$2
read -r -a COMP_WORDS <<<"$line"
[ "${line: -1}" = " " ] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
compopt() { :; } # only works inside a completion that bash started itself
_olm_driver_complete "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}"
if [ ${#COMPREPLY[@]} -eq 0 ]; then
  echo "(no replies)"
else
  printf '%s\n' "${COMPREPLY[@]}"
fi
