#!/usr/bin/env bash
# Runs the reference host program under Wine on a synthetic map of POINTS points, moving all
# of it in place, and checks every position of the result (tests/demo/large_map.py):
#   large.sh RUN_IN_WINE SESSION_DIR PROGRAM SOURCE_DIR OUTPUT_DIR REMOVE_REGISTRATION POINTS
# The map is made in the output folder; it and the result are removed when the check passes.
set -eu
run_in_wine=$1 session=$2 program=$3 source=$4 output=$5 remove_registration=$6 points=$7
rm -rf "$output"
mkdir -p "$output"
cd "$source"
started=$SECONDS
python3 tests/demo/large_map.py make "$points" "$output/map.geojson"
echo "map of $points points made in $((SECONDS - started)) s ($(du -m "$output/map.geojson" | cut -f1) MB)"
"$run_in_wine" "$session" "$remove_registration"
trap '"$run_in_wine" "$session" "$remove_registration"' EXIT
started=$SECONDS
"$run_in_wine" "$session" "$program" "$output/map.geojson" tests/demo/large.session "$output/session"
echo "session ran in $((SECONDS - started)) s"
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
