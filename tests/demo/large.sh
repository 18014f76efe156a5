#!/usr/bin/env bash
# Runs the reference host program under Wine on a synthetic map of POINTS points, moving all
# of it in place, and checks every position of the result (tests/demo/large_map.py):
#   large.sh RUN_IN_WINE SESSION_DIR PROGRAM SOURCE_DIR OUTPUT_DIR REMOVE_REGISTRATION POINTS MEMORY_LIMIT_MB
# The program's memory is capped at MEMORY_LIMIT_MB (--memory-limit), so that a change that makes
# the session hold much more than it needs fails it. The map is made in the output folder; it and
# the result are removed when the check passes.
set -eu
run_in_wine=$1 session=$2 program=$3 source=$4 output=$5 remove_registration=$6 points=$7 memory_limit=$8
rm -rf "$output"
mkdir -p "$output"
cd "$source"
started=$SECONDS
python3 tests/demo/large_map.py make "$points" "$output/map.geojson"
echo "map of $points points made in $((SECONDS - started)) s ($(du -m "$output/map.geojson" | cut -f1) MB)"
"$run_in_wine" "$session" "$remove_registration"
trap '"$run_in_wine" "$session" "$remove_registration"' EXIT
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
