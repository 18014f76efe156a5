#!/usr/bin/env bash
# Try the add-on by hand: installs what is missing, builds the DLL and the reference host
# program, and opens a map in the program's map window under Wine, on this desktop's display.
#   try-it.sh                 the sample map (samples/village.geojson)
#   try-it.sh --world         the world's countries (fetched into build/downloads/ when missing)
#   try-it.sh MAP.geojson [--label PROPERTY]
# The window's keys, tools and menus are in docs/host-program.md (Trying it by hand).
set -euo pipefail
cd "$(dirname "$0")/.."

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

./scripts/setup.sh demo

echo "=== build the DLL and the reference host program"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32 -j "$(nproc)" --target refhost start_desktop >/dev/null

if [ "$map" = world ]; then
  map=$(scripts/fetch-world-map.sh)
  [ ${#label[@]} -gt 0 ] || label=(--label A3)
fi
[ -f "$map" ] || { echo "no such map: $map" >&2; exit 2; }

# A Wine prefix of its own, on this display (the first start makes the prefix: about 20 s).
session=$PWD/build/try-it
M2_WINE_DISPLAY=$DISPLAY tests/wine/session.sh start "$session" build/win32/tests/start_desktop.exe
trap 'tests/wine/session.sh stop "$session"' EXIT
echo "=== the map window: close it to end"
tests/wine/run-in-wine.sh "$session" build/win32/demo/refhost.exe --interactive "${label[@]}" "$map"
