#!/usr/bin/env bash
# The world session (samples/world.session) on the real maps of the world's countries, from
# 31 951 to 8.1 million points, each fetched when missing, and each result checked against
# positions computed independently (tests/demo/check_world.py). Builds what is missing first;
# everything lands in build/real-maps/<map>/. Exits non-zero when a session or a check fails.
#   scripts/real-maps.sh [world|world-large|world-largest ...]   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh demo
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32 -j "$(nproc)" --target refhost start_desktop remove_registration >/dev/null

out=build/real-maps
session=$PWD/$out/wine
mkdir -p "$out"
tests/wine/session.sh start "$session" build/win32/tests/start_desktop.exe
trap 'tests/wine/session.sh stop "$session"' EXIT

failed=0
for name in "${@:-world world-large world-largest}"; do
  for one in $name; do
    case $one in
      world) fetch=scripts/fetch-world-map.sh ;;
      world-large) fetch=scripts/fetch-large-map.sh ;;
      world-largest) fetch=scripts/fetch-largest-map.sh ;;
      *) echo "unknown map $one" >&2; exit 2 ;;
    esac
    echo "=== $one"
    map=$($fetch)
    rm -rf "${out:?}/$one"
    tests/wine/run-in-wine.sh "$session" build/win32/tests/remove_registration.exe
    started=$SECONDS
    if ! tests/wine/run-in-wine.sh "$session" build/win32/demo/refhost.exe --label A3 "$map" \
      samples/world.session "$out/$one" >"$out/$one.out"; then
      echo "FAIL: the session on $one failed (see $out/$one/transcript.txt)"
      failed=1
      continue
    fi
    echo "session: $((SECONDS - started)) s; $(grep -E "points, read in|peak working set" "$out/$one/transcript.txt" | sed 's/^ *//' | tr '\n' ';')"
    python3 tests/demo/check_world.py "$map" "$out/$one" || failed=1
  done
done
tests/wine/run-in-wine.sh "$session" build/win32/tests/remove_registration.exe
exit $failed
