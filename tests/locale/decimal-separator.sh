#!/usr/bin/env bash
# The DLL reads numbers with the user's decimal separator: sets it in the user's international
# settings (HKCU\Control Panel\International, sDecimal, where a user of a Russian or German
# Windows has ","), runs the test program in a fresh process, once with "," and once with ".",
# and puts the prefix's own setting back afterwards, whatever happens:
#   decimal-separator.sh RUN_IN_WINE SESSION_DIR PROGRAM
# Wine reads the setting once in each process, at its first use, and keeps it for the life of
# the process: each separator needs a process of its own.
set -uo pipefail
run=$1 session=$2 program=$3
key='HKCU\Control Panel\International'
# The prefix's own setting, kept here until it is back: a run that was killed before it put it
# back leaves the file, and the next run restores the setting from it first.
saved=$session/sDecimal.saved

fail() { echo "FAIL: $*"; exit 1; }

reg() { "$run" "$session" reg "$@" </dev/null 2>/dev/null | tr -d '\r'; }

restore() {
  [ -f "$saved" ] || return 0
  if [ -s "$saved" ]; then
    reg add "$key" /v sDecimal /t REG_SZ /d "$(cut -c2- "$saved")" /f >/dev/null
  else
    reg delete "$key" /v sDecimal /f >/dev/null
  fi
  rm -f "$saved"
}

restore
# "=" and the value, or nothing when the prefix has no value of its own.
if line=$(reg query "$key" /v sDecimal | grep -m1 '^ *sDecimal *REG_SZ'); then
  printf '=%s' "$(sed 's/^ *sDecimal *REG_SZ    //' <<<"$line")" >"$saved"
else
  : >"$saved"
fi
trap restore EXIT
echo "the prefix's own separator: $(if [ -s "$saved" ]; then cut -c2- "$saved"; else echo "(none)"; fi)"

status=0
for separator in , .; do
  reg add "$key" /v sDecimal /t REG_SZ /d "$separator" /f >/dev/null || fail "sDecimal = \"$separator\" cannot be set"
  echo "=== the user's decimal separator is \"$separator\""
  "$run" "$session" "$program" "$separator" || status=1
done
exit $status
