#!/usr/bin/env bash
# How the reference host program ends when a session cannot go on: the exit code, its
# message, and the transcript so far on disk.
#   failures.sh RUN_IN_WINE SESSION_DIR PROGRAM SOURCE_DIR OUTPUT_DIR
set -u
run_in_wine=$1 session=$2 program=$3 source=$4 output=$5
rm -rf "$output"
mkdir -p "$output"
cd "$source"
failures=0

expect() {  # NAME CODE TEXT-IN-TRANSCRIPT-OR-STDERR MAP [OPTION...]
  local name=$1 code=$2 text=$3 map=$4
  shift 4
  "$run_in_wine" "$session" "$program" "$@" "$map" samples/village.session "$output/$name" \
    >"$output/$name.out" 2>"$output/$name.err"
  local got=$?
  local seen
  seen=$(cat "$output/$name.err" "$output/$name/transcript.txt" 2>/dev/null)
  if [ "$got" != "$code" ]; then echo "FAIL $name: exit code $got, not $code"; failures=1; fi
  if ! grep -qF -- "$text" <<<"$seen"; then echo "FAIL $name: no \"$text\""; failures=1; fi
  if grep -qF "ended well" <<<"$seen"; then echo "FAIL $name: it says it ended well"; failures=1; fi
}

# A map that cannot be read: the transcript on disk says why, and how the session ended.
expect no-map 1 "error: cannot read" "$output/missing.geojson"
grep -qF "The session FAILED." "$output/no-map/transcript.txt" || { echo "FAIL no-map: no end"; failures=1; }
# A transcript that cannot be written: the session fails with a message of its own.
mkdir -p "$output/no-transcript/transcript.txt"
expect no-transcript 5 "cannot write" samples/village.geojson
# Memory that runs out: the session stops where it ran out, exit code 4, with the transcript so
# far; a ceiling on the program's memory makes a map of 200 000 points too large.
python3 tests/demo/large_map.py make 200000 "$output/200k.geojson"
expect out-of-memory 4 "error: out of memory" "$output/200k.geojson" --memory-limit 8
for line in "Open the map 200k.geojson" "The session FAILED."; do
  grep -qF "$line" "$output/out-of-memory/transcript.txt" || { echo "FAIL out-of-memory: no \"$line\""; failures=1; }
done
# A ceiling that is no plain whole number from 1 to 4095 is a wrong argument, named.
for limit in lots +5 " 5" 0 4096 99999999999999999999; do
  expect "limit-$limit" 2 "--memory-limit takes a whole number of megabytes from 1 to 4095, not \"$limit\"" \
    samples/village.geojson --memory-limit "$limit"
  grep -qF "usage:" "$output/limit-$limit.err" || { echo "FAIL limit-$limit: no usage"; failures=1; }
  [ -e "$output/limit-$limit" ] && { echo "FAIL limit-$limit: a refused session made its output folder"; failures=1; }
done
exit $failures
