#!/usr/bin/env bash
# The demo: installs what is missing, builds the DLL and the reference host program, and runs
# the add-on in the reference host under Wine, first on the sample map, then on a real map
# of the world's countries, then on the same at a resolution of 2 million points (both
# fetched when missing), each world session checked against positions computed independently.
# Everything lands in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh demo

echo "=== build the DLL and the reference host program"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32 -j "$(nproc)" --target refhost start_desktop >/dev/null

out=build/demo
session=$PWD/$out/wine
program=build/win32/demo/refhost.exe
mkdir -p "$out"
echo "=== start Wine on a display of its own (the first start makes its prefix: about 20 s)"
tests/wine/session.sh start "$session" build/win32/tests/start_desktop.exe
trap 'tests/wine/session.sh stop "$session"' EXIT

run_session() {
  local name=$1; shift
  echo "=== session: $name"
  rm -rf "${out:?}/$name"
  tests/wine/run-in-wine.sh "$session" "$program" "$@" "$out/$name"
  if command -v rsvg-convert >/dev/null; then
    for svg in "$out/$name"/*.svg; do
      [ -e "$svg" ] || continue  # a session that stopped early has none
      rsvg-convert -o "${svg%.svg}.png" "$svg"
    done
  fi
}

run_session village samples/village.geojson samples/village.session

if map=$(scripts/fetch-world-map.sh); then
  run_session world --label A3 "$map" samples/world.session
  python3 tests/demo/check_world.py "$map" "$out/world"
else
  echo "=== the world map could not be fetched; the demo goes on without it"
fi

if map=$(scripts/fetch-large-map.sh); then
  run_session world-large --label A3 "$map" samples/world.session
  python3 tests/demo/check_world.py "$map" "$out/world-large"
else
  echo "=== the large world map could not be fetched; the demo goes on without it"
fi

echo
echo "=== the demo's files:"
find "$out" -path "$out/wine" -prune -o -type f -print | sort
