#!/usr/bin/env bash
# Runs one Windows program under Wine in the build's own session (see session.sh):
#   run-in-wine.sh SESSION_DIR PROGRAM [ARGS...]
set -eu
session=$1; shift
export WINEPREFIX="$session/prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ -f "$session/display" ]; then
  DISPLAY=$(cat "$session/display")
  export DISPLAY
else
  unset DISPLAY
fi
exec wine "$@"
