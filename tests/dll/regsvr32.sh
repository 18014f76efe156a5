#!/usr/bin/env bash
# The system's registration tool registers and unregisters the library:
#   regsvr32.sh RUN_IN_WINE SESSION_DIR DLL REMOVE_REGISTRATION
# REMOVE_REGISTRATION, the program that removes the add-on's keys, runs before and after.
set -u
run=$1 session=$2 dll=$3 remove_registration=$4
key='HKCR\CLSID\{64AECBE0-ADD6-429C-9C60-14143BF05A1C}\InprocServer32'
windows_dll=$("$run" "$session" winepath -w "$dll" 2>/dev/null | tr -d '\r')

fail() { echo "FAIL: $*"; exit 1; }

"$run" "$session" "$remove_registration" || fail "the keys of an earlier run cannot be removed"
trap '"$run" "$session" "$remove_registration"' EXIT

"$run" "$session" regsvr32 /s "$windows_dll" || fail "regsvr32 answered $?"
registered=$("$run" "$session" reg query "$key" /reg:32 2>/dev/null | tr -d '\r')
echo "$registered"
grep -qi 'objops\.dll' <<<"$registered" || fail "InprocServer32 does not name the library"
grep -qi 'ThreadingModel' <<<"$registered" && fail "a ThreadingModel was written"

for pass in 1 2; do
  "$run" "$session" regsvr32 /s /u "$windows_dll" || fail "regsvr32 /u answered $? (pass $pass)"
done
"$run" "$session" reg query "$key" /reg:32 >/dev/null 2>&1 && fail "the key is still there"
echo "registered, unregistered twice, no key left"
