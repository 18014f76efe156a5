#!/usr/bin/env bash
# The picture of the reference host program's interactive window in docs/window.png, as the
# program itself writes it (F12): the sample village with two parcels moved and selected,
# their turned copies and a marked contour, the window used as a person would.
#   scripts/window-picture.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
source scripts/lib/build.sh
build=${1:-build/win32}
./scripts/setup.sh >/dev/null
[ -f "$build/CMakeCache.txt" ] || configure_preset win32 "$build"
build_folder "$build" refhost window_driver start_desktop remove_registration >/dev/null
build=$(cd "$build" && pwd)
session=$build/window-picture
tests/interactive/window.sh "$PWD/tests/wine/run-in-wine.sh" "$session" "$build/tests/start_desktop.exe" \
  "$build/tests/window_driver.exe" "$build/demo/refhost.exe" "$PWD" "$build/tests/remove_registration.exe" picture
mkdir -p docs
cp "$session/out/window.png" docs/window.png
echo "docs/window.png: $(stat -c %s docs/window.png) bytes"
