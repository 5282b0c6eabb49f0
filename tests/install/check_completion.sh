#!/usr/bin/env bash
# Completes a few numora-cli command lines with the shipped bash completion
# and checks what is offered. Usage: check_completion.sh COMPLETION_FILE
# With a command line as well, prints what is offered for it (sorted, one
# line) and checks nothing: the CLI tests hold the offers to the CLI's own
# tables that way (each command's options, the formats each command's
# --format takes), so that no list of them is copied here.
set -u
# The offers are compared sorted, and sort follows the locale ("--help"
# sorts among the letters in en_US); and no completion file of the user's
# may come in with the framework.
export LC_ALL=C
export BASH_COMPLETION_USER_FILE=/dev/null
framework=/usr/share/bash-completion/bash_completion
if [ -r "$framework" ]; then
  # shellcheck disable=SC1090
  source "$framework"
else
  # Without the bash-completion package, the two helpers the script uses,
  # reduced to what these command lines need.
  _init_completion() {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    split=false
  }
  _filedir() { COMPREPLY=($(compgen -f -- "$cur")); }
fi
# shellcheck disable=SC1090
source "$1"

complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _numora_cli numora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

if [ $# -ge 2 ]; then
  complete_line "$2"
  echo
  exit 0
fi

status=0
expect() {
  local got
  got=$(complete_line "$1")
  if [ "$got" != "$2" ]; then
    echo "'$1': offered '$got', expected '$2'"
    status=1
  fi
}
expect "numora-cli " "--help --version build dump format get harvest import keys live lookup reverse serve "
expect "numora-cli har" "harvest "
expect "numora-cli harvest --input-encoding " "auto cp932 utf-8 "
expect "numora-cli lookup --n" "--normalize "
expect "numora-cli live --n" " "
expect "numora-cli harvest --st" "--stats "
expect "numora-cli lookup --sp" "--spreadsheet-safe "
expect "numora-cli keys --r" "--reverse "
expect "numora-cli fo" "format "
expect "numora-cli format --n" "--normalize "
expect "numora-cli se" "serve "
expect "numora-cli serve --t" "--token-file "
expect "numora-cli serve --listen " " "
exit $status
