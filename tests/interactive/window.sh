#!/usr/bin/env bash
# The reference host program's interactive window, used as a person would by window_driver.exe,
# in a Wine session on an Xvfb display of its own: the real input it sends needs the focus,
# which no other test may take meanwhile. Then the maps it saved are checked.
#   window.sh RUN_IN_WINE SESSION_DIR DESKTOP_PROGRAM DRIVER REFHOST SOURCE_DIR REMOVE_REGISTRATION
# The session is always stopped, and the add-on's keys are removed before and after.
set -u
run=$1 session=$2 desktop=$3 driver=$4 refhost=$5 source=$6 remove_registration=$7
wine_dir=$(dirname "$run")
out=$session/out

fail() {
  echo "FAIL: $*"
  exit 1
}

# A display of the session's own, whatever the caller's environment names.
unset M2_WINE_DISPLAY
"$wine_dir/session.sh" start "$session" "$desktop" >/dev/null || fail "the Wine session does not start"
w() { "$run" "$session" "$@"; }
trap 'w "$remove_registration"; "$wine_dir/session.sh" stop "$session"' EXIT
rm -rf "$out"
mkdir -p "$out"
w "$remove_registration"

windows_path() { w winepath -w "$1" 2>/dev/null | tr -d '\r'; }
SECONDS=0
w "$driver" all "$(windows_path "$refhost")" "$(windows_path "$source/samples/village.geojson")" \
  "$(windows_path "$out")" | tr -d '\r'
status=${PIPESTATUS[0]}
echo "the scenario took $SECONDS s"
if [ -f "$out/failure-screen.bmp" ]; then
  python3 "$source/tests/interactive/bmp_to_png.py" "$out/failure-screen.bmp" "$out/failure-screen.png" &&
    echo "the screen at the failure: $out/failure-screen.png"
fi
[ "$status" -eq 0 ] || fail "the scenario stopped (exit code $status)"
python3 "$source/tests/interactive/check_saved.py" "$source/samples/village.geojson" "$out/turned.geojson" \
  "$out/undone.geojson" || fail "the saved maps are not what the scenario made"
