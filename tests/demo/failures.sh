#!/usr/bin/env bash
# How the reference host program ends when a session cannot go on or must not start: the exit
# code, its message, the transcript so far on disk, and every input left byte for byte as it was.
#   failures.sh RUN_IN_WINE SESSION_DIR PROGRAM SOURCE_DIR OUTPUT_DIR REMOVE_REGISTRATION
set -u
run_in_wine=$1 session=$2 program=$3 source=$4 output=$5 remove_registration=$6
rm -rf "$output"
mkdir -p "$output"
cd "$source" || exit 1
# Sessions that fail after the add-on was installed leave its registration.
"$run_in_wine" "$session" "$remove_registration"
trap '"$run_in_wine" "$session" "$remove_registration"' EXIT
map=samples/village.geojson script=samples/village.session library=$(dirname "$program")/objops.dll
failures=0

fail() {
  echo "FAIL $*"
  failures=1
}

# What a file is before a run: its bytes (a copy), or for a file too large to copy, its size and
# time of change.
snapshot() {  # FILE COPY
  if [ "$(stat -c %s "$1")" -le 67108864 ]; then cp "$1" "$2"; else stat -c '%s %y' "$1" >"$2.stat"; fi
}
unchanged() {  # FILE COPY
  if [ -e "$2" ]; then cmp -s "$1" "$2"; else [ "$(stat -c '%s %y' "$1")" = "$(cat "$2.stat")" ]; fi
}

# session NAME CODE TEXT ARG...: the program run with the arguments ends with the code, the text
# on its stderr or in its transcript (in the folder of the last argument), never "ended well";
# and every file among the arguments is as it was.
session() {
  local name=$1 code=$2 text=$3
  shift 3
  local folder="${!#}" before=$output/$name.before i=0 argument
  mkdir -p "$before"
  for argument in "$@"; do
    i=$((i + 1))
    [ -f "$argument" ] && snapshot "$argument" "$before/$i"
  done
  "$run_in_wine" "$session" "$program" "$@" >"$output/$name.out" 2>"$output/$name.err"
  local got=$? seen
  seen=$(cat "$output/$name.err" "$folder/transcript.txt" 2>/dev/null)
  [ "$got" = "$code" ] || fail "$name: exit code $got, not $code"
  grep -qF -- "$text" <<<"$seen" || fail "$name: no \"$text\""
  if grep -qF "ended well" <<<"$seen"; then fail "$name: it says it ended well"; fi
  i=0
  for argument in "$@"; do
    i=$((i + 1))
    if [ -e "$before/$i" ] || [ -e "$before/$i.stat" ]; then
      unchanged "$argument" "$before/$i" || fail "$name: the argument $argument changed"
    fi
  done
}

# A map that cannot be read: the transcript on disk says why, and how the session ended.
session no-map 1 "error: cannot read" "$output/missing.geojson" "$script" "$output/no-map"
grep -qF "The session FAILED." "$output/no-map/transcript.txt" || fail "no-map: no end"
# A transcript that cannot be written: the session fails with a message of its own.
mkdir -p "$output/no-transcript/transcript.txt"
session no-transcript 5 "cannot write" "$map" "$script" "$output/no-transcript"
# An output folder that cannot be made, under a file (here the map itself): named, and why.
cp "$map" "$output/under-file.geojson"
session under-file 5 "cannot make the output folder $output/under-file.geojson/out: \"$output/under-file.geojson\" is a file" \
  "$output/under-file.geojson" "$script" "$output/under-file.geojson/out"

# Memory that runs out: the session stops where it ran out, exit code 4, with the transcript so
# far; a ceiling on the program's memory makes a map of 200 000 points too large, and under a
# ceiling of 1 MB there is no room for its text (3.8 MB).
python3 tests/demo/large_map.py make 200000 "$output/200k.geojson"
session out-of-memory 4 "error: out of memory" "$output/200k.geojson" "$script" --memory-limit 8 "$output/out-of-memory"
session no-room-for-text 4 "error: out of memory" "$output/200k.geojson" "$script" --memory-limit 1 \
  "$output/no-room-for-text"
for name in out-of-memory no-room-for-text; do
  for line in "Open the map 200k.geojson" "The session FAILED."; do
    grep -qF "$line" "$output/$name/transcript.txt" || fail "$name: no \"$line\""
  done
done
# Memory that runs out during a run: the same map moved in place, under ceilings across the range
# where the run is what runs out (from about 9 to 87 MB: the call journal grows with every call).
# The host answers the add-on's call with E_OUTOFMEMORY, the add-on shows that in its error box,
# and the session stops under the move with exit code 4, still detaching and releasing the add-on
# and finding no reference left.
for limit in 12 40 75; do
  name=out-of-memory-in-run-$limit
  session "$name" 4 "error: out of memory" "$output/200k.geojson" tests/demo/large.session --memory-limit "$limit" \
    "$output/$name"
  transcript=$output/$name/transcript.txt
  step=$(sed -n '/^> move/,/^$/p' "$transcript" | sed '/^$/d')  # the move's step, up to the next heading
  grep -qF "| Недостаточно памяти. [" <<<"$step" || fail "$name: no error box of the host's text"
  [ "$(tail -1 <<<"$step")" = "  error: out of memory" ] ||
    fail "$name: the move's step does not end with \"error: out of memory\""
  grep -qF "none: the add-on holds nothing" "$transcript" || fail "$name: references left"
done
# A map or a script larger than one text of the 32-bit program can hold: refused before it is
# read, its size named (a sparse file, removed afterwards).
truncate -s 2G "$output/2g.geojson"
session huge-map 1 "error: cannot read $output/2g.geojson: it has 2147483648 bytes, more than the 2147483647" \
  "$output/2g.geojson" "$script" "$output/huge-map"
session huge-script 1 "error: cannot read $output/2g.geojson: it has 2147483648 bytes" \
  "$map" "$output/2g.geojson" "$output/huge-script"
rm -f "$output/2g.geojson"

# A ceiling that is no plain whole number from 1 to 4095 is a wrong argument, named.
for limit in lots +5 " 5" 0 4096 99999999999999999999; do
  session "limit-$limit" 2 "--memory-limit takes a whole number of megabytes from 1 to 4095, not \"$limit\"" \
    "$map" "$script" --memory-limit "$limit" "$output/limit-$limit"
  grep -qF "usage:" "$output/limit-$limit.err" || fail "limit-$limit: no usage"
  [ -e "$output/limit-$limit" ] && fail "limit-$limit: a refused session made its output folder"
done

# An output of the session that is one of its inputs: refused (exit 2) before anything is
# written or the output folder is made, the input and the output named; every input as it was.
clashes=$output/clash
put() {  # SOURCE DESTINATION
  mkdir -p "$(dirname "$2")" && cp "$1" "$2"
}
# clash NAME ROLE INPUT OUTPUT ARG...: refused, ROLE and its path (which ends in INPUT) and the
# output's (ending in OUTPUT) named; the output folder (the last argument) as it was.
clash() {
  local name=$1 role=$2 input=$3 named=$4
  shift 4
  local folder="${!#}" listed
  listed=$(ls -A "$folder" 2>&1)
  session "$name" 2 "$input is the same file as the output" "$@"
  grep -qF "refhost: $role " "$output/$name.err" || fail "$name: $role is not named"
  grep -qF "$named: the session would write over it" "$output/$name.err" || fail "$name: the output $named is not named"
  [ "$(ls -A "$folder" 2>&1)" = "$listed" ] || fail "$name: the output folder changed"
}
for output_name in transcript.txt result.geojson result.geojson.tmp; do
  put "$map" "$clashes/$output_name/out/$output_name"
  clash "map-$output_name" "the map" "$clashes/$output_name/out/$output_name" "$output_name" \
    "$clashes/$output_name/out/$output_name" "$script" "$clashes/$output_name/out"
done
put "$script" "$clashes/picture/out/before.svg"
clash script-picture "the script" "$clashes/picture/out/before.svg" before.svg \
  "$map" "$clashes/picture/out/before.svg" "$clashes/picture/out"
put "$library" "$clashes/glyph/out/glyph-2.bmp"
clash library-glyph "the library" "glyph-2.bmp" glyph-2.bmp \
  --library "$clashes/glyph/out/glyph-2.bmp" "$map" "$script" "$clashes/glyph/out"
# Names compared as Windows compares them: a file there under another case, and one that is
# not there yet (whose folder is then not made).
put "$map" "$clashes/case/out/transcript.txt"
clash map-other-case "the map" "$clashes/case/OUT/TRANSCRIPT.TXT" transcript.txt \
  "$clashes/case/OUT/TRANSCRIPT.TXT" "$script" "$clashes/case/out"
cmp -s "$map" "$clashes/case/out/transcript.txt" || fail "map-other-case: the map changed"
clash map-not-there "the map" "$clashes/absent/out/Result.GeoJSON" Result.GeoJSON \
  "$clashes/absent/out/Result.GeoJSON" "$script" "$clashes/absent/out"
[ -e "$clashes/absent" ] && fail "map-not-there: the output folder was made"
# One file under two names: an earlier result that is a hard link of the map, and an output
# folder that is a symbolic link to the map's folder.
put "$map" "$clashes/link/map.geojson"
mkdir -p "$clashes/link/out" && ln "$clashes/link/map.geojson" "$clashes/link/out/result.geojson"
clash map-hard-link "the map" "$clashes/link/map.geojson" result.geojson \
  "$clashes/link/map.geojson" "$script" "$clashes/link/out"
put "$map" "$clashes/symlink/maps/after.svg"
ln -s maps "$clashes/symlink/out"
clash map-in-linked-folder "the map" "$clashes/symlink/maps/after.svg" after.svg \
  "$clashes/symlink/maps/after.svg" "$script" "$clashes/symlink/out"
# The map window's picture over its map.
put "$map" "$clashes/window/map.geojson"
clash window-picture "the map" "$clashes/window/map.geojson" map.geojson \
  --interactive --window-picture "$clashes/window/map.geojson" "$clashes/window/map.geojson"

# A result that cannot be written leaves the earlier result whole: where the temporary file
# would go a folder stands, or where the result goes; the session fails (exit 1) and no
# temporary file is left.
earlier=$output/earlier
mkdir -p "$earlier/out/result.geojson.tmp/inside"
echo '{"type":"FeatureCollection","features":[]}' >"$earlier/out/result.geojson"
cp "$earlier/out/result.geojson" "$earlier/result.geojson"
session no-temporary-file 1 "error: cannot write $earlier/out" "$map" "$script" "$earlier/out"
cmp -s "$earlier/out/result.geojson" "$earlier/result.geojson" || fail "no-temporary-file: the earlier result changed"
[ -d "$earlier/out/result.geojson.tmp/inside" ] || fail "no-temporary-file: the folder in its way was removed"
mkdir -p "$earlier/taken/result.geojson/inside"
session result-is-a-folder 1 "result.geojson.tmp could not replace it" "$map" "$script" "$earlier/taken"
[ -d "$earlier/taken/result.geojson/inside" ] || fail "result-is-a-folder: the folder was touched"
[ -e "$earlier/taken/result.geojson.tmp" ] && fail "result-is-a-folder: the temporary file is left"
# Once nothing stands in its way, the session replaces the earlier result.
rm -rf "$earlier/out/result.geojson.tmp"
"$run_in_wine" "$session" "$program" "$map" "$script" "$earlier/out" >"$output/replaced.out" 2>&1 ||
  fail "replaced: the session failed"
grep -qF '"features":[]' "$earlier/out/result.geojson" && fail "replaced: the earlier result is still there"
grep -qF '"Участок 2"' "$earlier/out/result.geojson" || fail "replaced: the result is not the map"
[ -e "$earlier/out/result.geojson.tmp" ] && fail "replaced: the temporary file is left"
exit $failures
