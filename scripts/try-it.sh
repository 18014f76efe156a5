#!/usr/bin/env bash
# Try the add-on by hand: installs what is missing, builds the DLL and the reference host
# program, and opens a map in the program's map window under Wine, on this desktop's display.
#   try-it.sh                 the sample map (samples/village.geojson)
#   try-it.sh --world         the world's countries (fetched into build/downloads/ when missing)
#   try-it.sh MAP.geojson [--label PROPERTY]
# The window's keys, tools and menus are in docs/host-program.md (Trying it by hand).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh
source scripts/lib/maps.sh

map=samples/village.geojson
label=()
while [ $# -gt 0 ]; do
  case "$1" in
    --world) map=world ;;
    --label) label=(--label "$2"); shift ;;
    -*) sed -n '2,7p' "$0" >&2; exit 2 ;;
    *) map=$1 ;;
  esac
  shift
done

if [ -z "${DISPLAY:-}" ]; then
  echo "try-it.sh opens a window: it needs a display (DISPLAY is not set)." >&2
  echo "Run it on a desktop, or through ssh -X; the tests use the window on Xvfb." >&2
  exit 1
fi

setup_and_build_win32 demo "=== build the DLL and the reference host program" refhost start_desktop

if [ "$map" = world ]; then
  map_lookup world
  map=$(scripts/fetch-map.sh world)
  [ ${#label[@]} -gt 0 ] || label=(--label "$map_label")
fi
[ -f "$map" ] || { echo "no such map: $map" >&2; exit 2; }

# A Wine prefix of its own, on this display (the first start makes the prefix: about 20 s),
# its windows managed by the desktop's window manager, which keeps the add-on's tool windows
# above the map window that owns them and gives them the keys when they are clicked.
M2_WINE_DISPLAY=$DISPLAY M2_WINE_MANAGED=1 start_wine_session "$PWD/build/try-it"
echo "=== the map window: close it to end"
tests/wine/run-in-wine.sh "$wine_session" build/win32/demo/refhost.exe --interactive "${label[@]}" "$map"
