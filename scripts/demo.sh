#!/usr/bin/env bash
# The demo: installs what is missing, builds the DLL and the reference host program, and runs
# the add-on in the reference host under Wine, first on the sample map, then on a real map
# of the world's countries, then on the same at a resolution of 2 million points (both
# fetched when missing), each world session checked against positions computed independently.
# Everything lands in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh
source scripts/lib/maps.sh

setup_and_build_win32 demo "=== build the DLL and the reference host program" refhost start_desktop

out=build/demo
program=build/win32/demo/refhost.exe
mkdir -p "$out"
echo "=== start Wine on a display of its own (the first start makes its prefix: about 20 s)"
start_wine_session "$PWD/$out/wine"

run_session() {
  local name=$1; shift
  echo "=== session: $name"
  rm -rf "${out:?}/$name"
  tests/wine/run-in-wine.sh "$wine_session" "$program" "$@" "$out/$name"
  if command -v rsvg-convert >/dev/null; then
    for svg in "$out/$name"/*.svg; do
      [ -e "$svg" ] || continue  # a session that stopped early has none
      rsvg-convert -o "${svg%.svg}.png" "$svg"
    done
  fi
}

run_session village samples/village.geojson samples/village.session

# The real maps of scripts/lib/maps.sh, but the largest, which real-maps.sh runs.
for name in world world-large; do
  map_lookup "$name"
  if map=$(scripts/fetch-map.sh "$name"); then
    run_session "$name" --label "$map_label" "$map" "$map_session"
    python3 tests/demo/check_world.py "$map" "$out/$name"
  else
    echo "=== $map_title could not be fetched; the demo goes on without it"
  fi
done

echo
echo "=== the demo's files:"
find "$out" -path "$out/wine" -prune -o -type f -print | sort
