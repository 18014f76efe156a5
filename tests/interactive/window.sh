#!/usr/bin/env bash
# The reference host program's interactive window, used as a person would by window_driver.exe,
# in a Wine session on an Xvfb display of its own: the real input it sends needs the focus,
# which no other test may take meanwhile. Then the maps it saved are checked.
#   window.sh RUN_IN_WINE SESSION_DIR DESKTOP_PROGRAM DRIVER REFHOST SOURCE_DIR REMOVE_REGISTRATION [picture]
# With "picture", the driver leaves the window in a telling state with the tool window
# "Перемещение" open over it and writes the screen's rectangle of the two, converted to
# SESSION_DIR/out/window.png. The session is always stopped, and the
# add-on's keys are removed before and after.
set -u
run=$1 session=$2 desktop=$3 driver=$4 refhost=$5 source=$6 remove_registration=$7 scenario=${8:-all}
wine_dir=$(dirname "$run")
out=$session/out

fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir -p "$session"
# A display of the test's own: the first free one from :120 up.
source "$(dirname "$0")/own-display.sh"
start_own_display 120 160 "$session/xvfb.log"
[ -n "$xvfb_pid" ] || fail "no display of its own: Xvfb does not start ($(cat "$session/xvfb.log"))"
export M2_WINE_DISPLAY=":$n"
# No window manager runs there: unmanaged windows, as on the session's own Xvfb.
export M2_WINE_MANAGED=0
trap stop_own_display EXIT
"$wine_dir/session.sh" start "$session" "$desktop" >/dev/null || fail "the Wine session does not start"
w() { "$run" "$session" "$@"; }
trap 'w "$remove_registration"; "$wine_dir/session.sh" stop "$session"; stop_own_display' EXIT
rm -rf "$out"
mkdir -p "$out"
w "$remove_registration"

windows_path() { w winepath -w "$1" 2>/dev/null | tr -d '\r'; }
SECONDS=0
mode=$scenario
[ "$scenario" = picture ] && mode=tool-picture
w "$driver" "$mode" "$(windows_path "$refhost")" "$(windows_path "$source/samples/village.geojson")" \
  "$(windows_path "$out")" | tr -d '\r'
status=${PIPESTATUS[0]}
echo "the scenario took $SECONDS s"
report_failure_screen "$out" "$source"
[ "$status" -eq 0 ] || fail "the scenario stopped (exit code $status)"
if [ "$scenario" = picture ]; then
  python3 "$source/tests/interactive/bmp_to_png.py" "$out/window.bmp" "$out/window.png" ||
    fail "the picture cannot be converted"
  exit 0
fi
python3 "$source/tests/interactive/check_saved.py" "$source/samples/village.geojson" "$out/turned.geojson" \
  "$out/undone.geojson" "$out/redone.geojson" || fail "the saved maps are not what the scenario made"
