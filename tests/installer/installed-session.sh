#!/usr/bin/env bash
# The reference host program's session on the add-on as the package installed it
# (refhost --installed), in a Wine prefix and on a display of its own made anew for each run:
#   installed-session.sh RUN_IN_WINE SESSION_DIR DESKTOP_PROGRAM PROBE REFHOST SOURCE_DIR PACKAGE
# The session finds the add-on through the host's keys, runs the village script on it and
# leaves the package's keys and file as they were; without an active entry it is refused.
set -u
run=$1 session=$2 desktop=$3 probe=$4 refhost=$5 source=$6 package=$7
class='{64AECBE0-ADD6-429C-9C60-14143BF05A1C}'
entry="HKLM\\Software\\Albea\\GIS\\AddOns\\$class"
ours=("HKCR\\CLSID\\$class" 'HKLM\Software\Albea' 'HKLM\Software\Kestrel')

source "$(dirname "$0")/own-session.sh"
keys() { w "$probe" keys "${ours[@]}"; }
# session NAME ARGS...: the village session with ARGS, into out/NAME; what it prints in
# out/NAME.log and out/NAME.err.
session() {
  local name=$1
  shift
  (cd "$source" && w "$refhost" "$@" samples/village.geojson samples/village.session "$out/$name") \
    >"$out/$name.log" 2>"$out/$name.err"
}

library=$(w "$probe" library-path) || fail "no library path"
unix_library=$(w winepath -u "$library" 2>/dev/null)

session exclusive --installed --library "$(windows_path "$refhost")"
[ $? -eq 2 ] || fail "--installed with --library is not a usage error"
grep -q -F -- "--installed and --library exclude each other" "$out/exclusive.err" ||
  fail "--installed with --library: $(cat "$out/exclusive.err")"

w msiexec /i "$(windows_path "$package")" /qn /l*v "$(windows_path "$out")\\install.log" ||
  fail "msiexec /i answered $?"
keys >"$out/keys-installed.txt"
cp "$unix_library" "$out/installed-objops.dll"

session installed --installed || fail "the session on the installed add-on ended with $?: $(cat "$out/installed.err")"
transcript=$out/installed/transcript.txt
grep -q -x -F "The session ended well." "$transcript" || fail "the session did not end well: $(cat "$transcript")"
grep -q -F "  $entry = \" " "$transcript" || fail "the transcript names no key $entry"
loaded=$(sed -n 's/^  the library that COM loaded: //p' "$transcript" | tr -d '\r')
[ -n "$loaded" ] && [ "$(w winepath -u "$loaded" 2>/dev/null)" -ef "$unix_library" ] ||
  fail "COM loaded \"$loaded\", not the installed $library"
grep -q -e '^Install ' -e '^Uninstall ' "$transcript" && fail "the session registered or unregistered the library"
python3 "$source/tests/demo/check_village.py" "$source/samples/village.geojson" "$out/installed" >/dev/null ||
  fail "the village session's result is wrong"
keys | diff -u "$out/keys-installed.txt" - || fail "the session changed the package's keys (+)"
cmp "$out/installed-objops.dll" "$unix_library" || fail "the session changed the installed library"
echo "installed: the session ran on $loaded, found at $entry, and left keys and file as installed"

# An entry set inactive is refused before anything is created; so, once the package is
# removed, is the add-on that no entry lists.
w reg add "$entry" /v Active /d 0 /reg:32 /f >/dev/null || fail "cannot set the entry inactive"
session inactive --installed
[ $? -eq 1 ] || fail "inactive: the session did not end with 1"
grep -q -F "refhost: --installed: the add-on is installed but not active: $entry has Active = \"0\"" \
  "$out/inactive.err" || fail "inactive: $(cat "$out/inactive.err")"
[ -e "$out/inactive/transcript.txt" ] && fail "inactive: the refused session wrote a transcript"
echo "refused: $(cat "$out/inactive.err")"
w reg add "$entry" /v Active /d 1 /reg:32 /f >/dev/null || fail "cannot set the entry active again"
keys | diff -u "$out/keys-installed.txt" - || fail "the entry set active again is not the package's (+)"

w msiexec /x "$(windows_path "$package")" /qn /l*v "$(windows_path "$out")\\remove.log" ||
  fail "msiexec /x answered $?"
[ -e "$(dirname "$(dirname "$unix_library")")" ] && fail "the package's folder is left"
left=$(keys)
[ -z "$left" ] || fail "keys are left:"$'\n'"$left"
left=$(w "$probe" products)
[ -z "$left" ] || fail "a product is left: $left"
echo "removed: nothing of the package is left"

session unlisted --installed
[ $? -eq 1 ] || fail "unlisted: the session did not end with 1"
grep -q -F "refhost: --installed: the add-on is not installed: neither $entry nor" "$out/unlisted.err" ||
  fail "unlisted: $(cat "$out/unlisted.err")"
[ -e "$out/unlisted/transcript.txt" ] && fail "unlisted: the refused session wrote a transcript"
echo "refused: $(cat "$out/unlisted.err")"
