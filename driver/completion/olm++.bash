# Bash completion for olm++ and its sibling drivers: option spellings come from the driver
# itself (--completion=PREFIX prints every option that begins with PREFIX, one a line), so
# the list always matches the installed program. Words that are not options complete as
# file names.
#
# Use: source this file from ~/.bashrc, or install it as
# /usr/share/bash-completion/completions/olm++.

_olm_driver_complete() {
  COMPREPLY=()
  # COMP_WORDS splits at "=" and ":", but the driver needs the whole option word.
  local line=${COMP_LINE:0:COMP_POINT}
  local current=${line##*[[:space:]]}
  case $current in
  -*) ;;
  *) return 0 ;;
  esac

  local spellings
  spellings=$("${COMP_WORDS[0]}" --completion="$current" 2>/dev/null) || return 0
  [ -n "$spellings" ] || return 0

  # Bash replaces only the part after the last word break; drop what comes before it.
  local head=
  local breaks=${COMP_WORDBREAKS//[^=:]/}
  if [ -n "$breaks" ]; then
    local tail=${current##*[$breaks]}
    head=${current%"$tail"}
  fi

  # Read line by line: the spellings are never expanded by the shell.
  local spelling ends_with_equals=
  while IFS= read -r spelling; do
    COMPREPLY+=("${spelling#"$head"}")
    case $spelling in *=) ends_with_equals=1 ;; esac
  done <<<"$spellings"
  # An option that takes a joined argument goes on without a blank.
  if [ -n "$ends_with_equals" ] && type compopt >/dev/null 2>&1; then
    compopt -o nospace 2>/dev/null
  fi
  return 0
}

complete -o bashdefault -o default -F _olm_driver_complete olm++ olmdc kobgo olmm2
