#!/usr/bin/env bash
# Sessions of the reference host program under Wine on tests/demo/cases.geojson: one that must
# end well (cases.session), and some that must fail, each with its clear message.
#   cases.sh RUN_IN_WINE SESSION_DIR PROGRAM SOURCE_DIR OUTPUT_DIR REMOVE_REGISTRATION
set -eu
run_in_wine=$1 session=$2 program=$3 source=$4 output=$5 remove_registration=$6
rm -rf "$output"
mkdir -p "$output"
cd "$source"
"$run_in_wine" "$session" "$remove_registration"
trap '"$run_in_wine" "$session" "$remove_registration"' EXIT
map=tests/demo/cases.geojson
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME EXPECTED-EXIT MAP [SCRIPT-LINES...]: the session's script is the lines given, or
# cases.session without them; its output goes to OUTPUT_DIR/NAME.
run() {
  local name=$1 expected=$2 map=$3 script=tests/demo/cases.session
  shift 3
  if [ $# -gt 0 ]; then
    script=$output/$name.session
    printf '%s\n' "$@" >"$script"
  fi
  local code=0
  "$run_in_wine" "$session" "$program" "$map" "$script" "$output/$name" >"$output/$name.out" 2>"$output/$name.err" ||
    code=$?
  [ "$code" -eq "$expected" ] || fail "$name: exit code $code, not $expected"
}

# expect NAME FILE TEXT: the file of the session NAME holds the text.
expect() {
  grep -qF -- "$3" "$output/$1/$2" 2>/dev/null || grep -qF -- "$3" "$output/$1.$2" 2>/dev/null ||
    fail "$1: $2 does not show: $3"
}

run cases 0 "$map"
for counts in "создано 0, изменено 7 объектов" "создано 0, изменено 1 объектов" "создано 4, изменено 0 объектов" \
  "создано 2, изменено 0 объектов" "создано 1, изменено 0 объектов"; do
  expect cases transcript.txt "| $counts"
done
[ "$(grep -c "the add-on showed the error expected" "$output/cases/transcript.txt")" -eq 2 ] ||
  fail "cases: not both expected errors were shown"
expect cases transcript.txt "shape 1 of 1 of object 6 (layer shapes, label \"двойник 1\") (the add-on read it from there; 1 other object(s)"
expect cases transcript.txt "The session ended well."
grep -qF "FAULT" "$output/cases/transcript.txt" && fail "cases: the transcript reports faults"
# The picture outlines what the runs wrote, though `move 0 0` and the turns by 0° and 360° moved
# no coordinate, and shows the seven copies as copies.
for id in 1 2 3 4 5 6 7; do expect cases after.svg "id=\"object-$id\" class=\"object changed\""; done
for id in 8 9 10 11 12 13 14; do expect cases after.svg "id=\"object-$id\" class=\"object copy\""; done

run unexpected-error 1 "$map" "select all" 'rotate 0 0 "99999999999 0 0"'
expect unexpected-error transcript.txt "FAULT: the add-on showed the error \"'99999999999' is not a valid integer value.\""
run missing-error 1 "$map" "select all" "move 1 1 expect-error \"'1' is not a valid integer value.\""
expect missing-error transcript.txt \
  "FAULT: the run was to show the error \"'1' is not a valid integer value.\", but the add-on showed the closing message"
# Only the one full stop of the error display may be missing from an expected error.
run near-error 1 "$map" "select all" "rotate 0 0 \"99999999999 0 0\" expect-error \"'99999999999' is not a valid integer value..\""
expect near-error transcript.txt "not the expected \"'99999999999' is not a valid integer value..\""
run far-click 1 "$map" "click 1e300 0"
expect far-click transcript.txt "which the view's 32-bit device coordinates cannot address"
for name in cases unexpected-error missing-error near-error far-click; do
  grep -A1 "^References left" "$output/$name/transcript.txt" | grep -q "^  none:" ||
    fail "$name: references were left"
done

# The host's layer identifiers are at most 15 characters of Windows-1251: a layer for new objects
# of 15 takes the copy of a run, one of 16 is refused.
run layer-15 0 "$map" 'new-objects-layer "копии за неделю"' "select label=квадрат" "move 1 1 copies 1"
expect layer-15 transcript.txt 'the map project names "копии за неделю" as the layer for new objects'
expect layer-15 transcript.txt "| создано 1, изменено 0 объектов"
expect layer-15 result.geojson '"layer":"копии за неделю"'
run layer-16 1 "$map" 'new-objects-layer "копии за неделю!"'
expect layer-16 transcript.txt 'the layer "копии за неделю!" is longer than 15 characters'
for name in layer-15 layer-16; do
  grep -A1 "^References left" "$output/$name/transcript.txt" | grep -q "^  none:" ||
    fail "$name: references were left"
done

run script-layer 1 "$map" 'new-objects-layer "копии ✓"'
expect script-layer transcript.txt 'script line 1: the layer "копии ✓" has characters that Windows-1251 lacks'
printf '%s\n' '{"type":"FeatureCollection","features":[' \
  '{"type":"Feature","layer":"shapes","geometry":{"type":"Point","coordinates":[1,2]}},' \
  '{"type":"Feature","layer":"слой ✓","geometry":null}]}' >"$output/layer.geojson"
run map-layer 1 "$output/layer.geojson" "select all"
expect map-layer transcript.txt 'feature 2 at layer: a layer "слой ✓" has characters that Windows-1251 lacks'

# Bytes that are no UTF-8, and a member named twice: refused with the place named, and the
# transcript, which shows the error, stays UTF-8.
run script-utf8 1 "$map" "select all" $'new-objects-layer "\xc1\x81bc"'
expect script-utf8 transcript.txt 'script line 2: not valid UTF-8 at byte 20 of the line (the byte C1)'
printf '%s\n' '{"type":"FeatureCollection","features":[' \
  '{"type":"Feature","layer":"shapes","geometry":{"type":"Point","coordinates":[1,2]}},' \
  $'{"type":"Feature","layer":"\xc0\x80","geometry":null}]}' >"$output/utf8.geojson"
run map-utf8 1 "$output/utf8.geojson" "select all"
expect map-utf8 transcript.txt 'feature 2 at layer: not valid UTF-8 at byte 154 (the byte C0)'
printf '%s\n' '{"type":"FeatureCollection","features":[' \
  '{"type":"Feature","layer":"shapes","geometry":{"type":"Point","coordinates":[1,2]}}],"type":"Feature"}' \
  >"$output/twice.geojson"
run map-twice 1 "$output/twice.geojson" "select all"
expect map-twice transcript.txt 'the document: the member "type" appears twice'
for name in script-utf8 map-utf8 map-twice; do
  iconv -f UTF-8 -t UTF-8 "$output/$name/transcript.txt" >/dev/null 2>&1 || fail "$name: the transcript is not UTF-8"
  grep -A1 "^References left" "$output/$name/transcript.txt" | grep -q "^  none:" || fail "$name: references were left"
done

[ "$failures" -eq 0 ] && echo "the sessions ended as expected"
exit $((failures > 0))
