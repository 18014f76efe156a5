#!/usr/bin/env bash
# The world session (samples/world.session) on the real maps of the world's countries, from
# 31 951 to 8.1 million points, each fetched when missing, and each result checked against
# positions computed independently (tests/demo/check_world.py). Builds what is missing first;
# everything lands in build/real-maps/<map>/. Exits non-zero when a session or a check fails.
#   scripts/real-maps.sh [MAP ...]   (the maps of scripts/lib/maps.sh: world, world-large,
#                                      world-largest; default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh
source scripts/lib/maps.sh

setup_and_build_win32 demo "" refhost start_desktop remove_registration

out=build/real-maps
mkdir -p "$out"
start_wine_session "$PWD/$out/wine"

# The maps named (several to an argument too), else all of the table's.
read -r -a names <<<"$*"
[ ${#names[@]} -gt 0 ] || mapfile -t names < <(map_names)
failed=0
for one in "${names[@]}"; do
  map_lookup "$one" || { echo "unknown map $one" >&2; exit 2; }
  echo "=== $one"
  map=$(scripts/fetch-map.sh "$one")
  rm -rf "${out:?}/$one"
  tests/wine/run-in-wine.sh "$wine_session" build/win32/tests/remove_registration.exe
  started=$SECONDS
  if ! tests/wine/run-in-wine.sh "$wine_session" build/win32/demo/refhost.exe --label "$map_label" "$map" \
    "$map_session" "$out/$one" >"$out/$one.out"; then
    echo "FAIL: the session on $one failed (see $out/$one/transcript.txt)"
    failed=1
    continue
  fi
  echo "session: $((SECONDS - started)) s; $(grep -E "points, read in|peak working set" "$out/$one/transcript.txt" | sed 's/^ *//' | tr '\n' ';')"
  python3 tests/demo/check_world.py "$map" "$out/$one" || failed=1
done
tests/wine/run-in-wine.sh "$wine_session" build/win32/tests/remove_registration.exe
exit $failed
