#!/usr/bin/env bash
# Runs the reference host program under Wine on a synthetic map of POINTS points, moving all
# of it in place, and checks every position of the result (tests/demo/large_map.py):
#   large.sh RUN_IN_WINE SESSION_DIR DESKTOP_PROGRAM PROGRAM SOURCE_DIR OUTPUT_DIR REMOVE_REGISTRATION POINTS MEMORY_LIMIT_MB
# It runs in a Wine session and on a display of its own (SESSION_DIR, its prefix made anew), started
# while the map is made and stopped at the end, so that it needs no turn on the suite's desktop.
# The program's memory is capped at MEMORY_LIMIT_MB (--memory-limit), so that a change that makes
# the session hold much more than it needs fails it. The map is made in the output folder; it and
# the result are removed when the check passes.
set -eu
run_in_wine=$1 session=$2 desktop=$3 program=$4 source=$5 output=$6 remove_registration=$7 points=$8 memory_limit=$9
wine_dir=$(cd "$(dirname "$run_in_wine")" && pwd)
rm -rf "$output"
mkdir -p "$output" "$session"
session=$(cd "$session" && pwd)
trap 'wait; "$wine_dir/session.sh" end "$session"' EXIT
"$wine_dir/session.sh" start "$session" "$desktop" >"$output/session-start.log" 2>&1 &
session_start=$!
cd "$source"
started=$SECONDS
python3 tests/demo/large_map.py make "$points" "$output/map.geojson"
echo "map of $points points made in $((SECONDS - started)) s ($(du -m "$output/map.geojson" | cut -f1) MB)"
wait "$session_start" || { cat "$output/session-start.log"; echo "FAIL: the Wine session does not start"; exit 1; }
"$run_in_wine" "$session" "$remove_registration"
trap '"$run_in_wine" "$session" "$remove_registration"; "$wine_dir/session.sh" end "$session"' EXIT
started=$SECONDS
code=0
"$run_in_wine" "$session" "$program" --memory-limit "$memory_limit" "$output/map.geojson" tests/demo/large.session \
  "$output/session" || code=$?
if [ "$code" -ne 0 ]; then
  [ "$code" -ne 4 ] || echo "FAIL: the session needed more than its $memory_limit MB"
  echo "FAIL: the session ended with exit code $code"
  exit 1
fi
echo "session ran in $((SECONDS - started)) s, within $memory_limit MB; $(grep -F 'peak working set' "$output/session/transcript.txt")"
started=$SECONDS
python3 tests/demo/large_map.py check "$points" "$output/session"
echo "result checked in $((SECONDS - started)) s"
# The pictures of the whole map stay small enough for a PNG converter: paths keep one point a pixel.
for svg in before after; do
  size=$(stat -c %s "$output/session/$svg.svg")
  echo "$svg.svg: $size bytes"
  [ "$size" -lt 16000000 ] || { echo "FAIL: $svg.svg has $size bytes"; exit 1; }
done
rm -f "$output/map.geojson" "$output/session/result.geojson"
