#!/usr/bin/env bash
# The add-on's tool window under a window manager, as on a desktop: an Xvfb display of the
# test's own with openbox on it, and a Wine session whose windows the window manager manages
# (tests/wine/session.sh with M2_WINE_MANAGED=1). window_driver.exe opens "Перемещение" over
# two selected parcels, clicks on the map, and checks that the tool window stays above the map
# window and takes the keys typed into it; meanwhile this script checks that the window manager
# stacks it above the map window too (_NET_CLIENT_LIST_STACKING, bottom to top).
#   stacking.sh RUN_IN_WINE SESSION_DIR DESKTOP_PROGRAM DRIVER REFHOST SOURCE_DIR REMOVE_REGISTRATION
# M2_WINE_MANAGED=0 in the environment runs it with unmanaged windows, which must fail. The
# session is always stopped, and the add-on's keys are removed before and after.
set -u
run=$1 session=$2 desktop=$3 driver=$4 refhost=$5 source=$6 remove_registration=$7
wine_dir=$(dirname "$run")
out=$session/out
export M2_WINE_MANAGED=${M2_WINE_MANAGED:-1}

fail() {
  echo "FAIL: $*"
  exit 1
}

command -v openbox >/dev/null || fail "no window manager: openbox is not installed (scripts/setup.sh)"
mkdir -p "$session"
# The first free display from :160 up, with the window manager on it.
source "$(dirname "$0")/own-display.sh"
wm_pid=
stop_display() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  stop_own_display
}
start_own_display 160 200 "$session/xvfb.log"
[ -n "$xvfb_pid" ] || fail "no display of its own: Xvfb does not start ($(cat "$session/xvfb.log"))"
display=":$n"
trap stop_display EXIT
# openbox with the machine's configuration (none of the user's), ready once it has taken the
# display's root (its supporting window is named).
DISPLAY=$display HOME=$session openbox >"$session/openbox.log" 2>&1 </dev/null &
wm_pid=$!
for _ in $(seq 100); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || fail "openbox does not start ($(cat "$session/openbox.log"))"
  sleep 0.1
done
export M2_WINE_DISPLAY=$display
"$wine_dir/session.sh" start "$session" "$desktop" >/dev/null || fail "the Wine session does not start"
w() { "$run" "$session" "$@"; }
trap 'w "$remove_registration"; "$wine_dir/session.sh" stop "$session"; stop_display' EXIT
rm -rf "$out"
mkdir -p "$out"
w "$remove_registration"

# The window manager's stacking of the top-level windows of that title, bottom to top: the
# position of the first one, or nothing.
stacked_at() {
  local i=0 id
  for id in $(DISPLAY=$display xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ,); do
    LC_ALL=C.UTF-8 DISPLAY=$display xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF "= \"$1\"" && { echo $i; return; }
    i=$((i + 1))
  done
}
stacked_names() {
  local id names=
  for id in $(DISPLAY=$display xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ,); do
    names+="$(LC_ALL=C.UTF-8 DISPLAY=$display xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/.* = //p') "
  done
  echo "${names:-nothing}"
}
check_stacking() {
  local tool frame
  tool=$(stacked_at "Перемещение") frame=$(stacked_at "village.geojson — refhost")
  if [ -z "$tool" ] || [ -z "$frame" ]; then
    echo "the window manager does not manage both windows: it stacks $(stacked_names)"
  elif [ "$tool" -le "$frame" ]; then
    echo "the window manager stacks the tool window ($tool) below the map window ($frame)"
  else
    echo ok
  fi
}

windows_path() { w winepath -w "$1" 2>/dev/null | tr -d '\r'; }
SECONDS=0
echo "not checked" >"$out/stacking.txt"
w "$driver" stacking "$(windows_path "$refhost")" "$(windows_path "$source/samples/village.geojson")" \
  "$(windows_path "$out")" | while IFS= read -r line; do
  line=${line%$'\r'}
  echo "$line"
  case "$line" in *"ready for the stacking of the display"*) check_stacking >"$out/stacking.txt" ;; esac
done
status=${PIPESTATUS[0]}
echo "the scenario took $SECONDS s"
report_failure_screen "$out" "$source"
[ "$status" -eq 0 ] || fail "the scenario stopped (exit code $status)"
[ "$(cat "$out/stacking.txt")" = ok ] || fail "after the click on the map, $(cat "$out/stacking.txt")"
echo "the window manager keeps the tool window above the map window"
