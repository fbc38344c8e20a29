# bash completion for polysnap, scenedump, polyscene, polyview and shapetool.
# The options are read from the command's own --help, so they never fall
# behind it; anything else completes as a file name.
_polysnap_words() {
  # Option names at the start of a help line ("  -o, --output NAME").
  "$@" --help 2>/dev/null | sed -n 's/^  \{1,\}\(-[^ ,]*\(, *-[^ ,]*\)*\).*/\1/p' | tr ',' '\n' | sed 's/^ *//; s/=.*//' | sort -u
}

_polysnap_complete() {
  local command=$1 cur=${COMP_WORDS[COMP_CWORD]} words
  local -a run=("$command")
  if [ "$command" = shapetool ]; then
    if [ "$COMP_CWORD" = 1 ] && [[ $cur != -* ]]; then
      words=$("$command" --help 2>/dev/null | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p')
      mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
      return
    fi
    [ "$COMP_CWORD" -gt 1 ] && run+=("${COMP_WORDS[1]}")
  fi
  if [[ $cur == -* ]]; then
    words=$(_polysnap_words "${run[@]}")
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

complete -o filenames -F _polysnap_complete polysnap scenedump polyscene polyview shapetool
