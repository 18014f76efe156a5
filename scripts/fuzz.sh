#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang 14 under AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz (installing clang and its runtimes when missing),
# then runs the targets in parallel, each for SECONDS (default 60):
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Targets: str_to_float str_to_int parse_angle geojson script (default: all of them).
#
# Each target starts from its working corpus build/fuzz/corpus/<target>, into which its seeds
# (tests/fuzz/corpus/<target>) are copied first; new inputs go there, never into the tree. A
# finding stops its target and is saved as build/fuzz/findings/<target>/<kind>-<hash>, with
# libFuzzer's report in build/fuzz/logs/<target>.log; replay one with
#   build/fuzz/tests/fuzz/fuzz_<target> <file>
# and once it is fixed copy it into tests/fuzz/corpus/<target>/, where the test suites replay it.
# Prints, per target, executions per second, total executions, time run, corpus size at start
# and end, and what was found. Exits non-zero when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh

all=(str_to_float str_to_int parse_angle geojson script)
seconds=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
  if [[ " ${all[*]} " != *" $t "* ]]; then
    echo "fuzz: unknown target '$t' (targets: ${all[*]})" >&2
    exit 2
  fi
done

./scripts/setup.sh fuzz || exit 1

dir=build/fuzz
echo "=== fuzz: configure and build $dir"
if ! configure_preset fuzz || ! build_preset fuzz "${targets[@]/#/fuzz_}"; then
  echo "=== fuzz: BUILD FAILED"
  exit 1
fi

# "files (bytes)" of a folder.
size_of() { find "$1" -type f -printf '%s\n' | awk '{ n++; b += $1 } END { printf "%d (%d B)\n", n, b }'; }

# Longer inputs where a whole map or script is one input.
max_len() { case $1 in geojson | script) echo 16384 ;; *) echo 4096 ;; esac; }

declare -A start_size pid
started=$(date +%s)
echo "=== fuzz: ${targets[*]}, $seconds s each, in parallel"
for t in "${targets[@]}"; do
  corpus=$dir/corpus/$t findings=$dir/findings/$t
  mkdir -p "$corpus" "$findings" "$dir/logs"
  cp -n tests/fuzz/corpus/"$t"/* "$corpus"/
  start_size[$t]=$(size_of "$corpus")
  options=(-max_total_time="$seconds" -timeout=10 -max_len="$(max_len "$t")" -use_value_profile=1
           -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f tests/fuzz/dictionaries/"$t".dict ] && options+=(-dict=tests/fuzz/dictionaries/"$t".dict)
  "$dir/tests/fuzz/fuzz_$t" "${options[@]}" "$corpus" >"$dir/logs/$t.log" 2>&1 &
  pid[$t]=$!
done

status=0
printf '%-13s %9s %13s %7s  %-20s %-20s %s\n' target exec/s executions time "corpus at start" "corpus at end" found
for t in "${targets[@]}"; do
  wait "${pid[$t]}"
  code=$?
  log=$dir/logs/$t.log
  executions=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: //p' "$log" | tail -1)
  time="$(($(stat -c %Y "$log") - started)) s"
  found=nothing
  if [ $code -ne 0 ]; then
    status=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    what=$(grep -m1 -E '^==== finding:|ERROR: (Address|libFuzzer|UndefinedBehavior)|runtime error:|SUMMARY:' "$log")
    found="${what:-exit code $code}; input ${artifact:-not saved}; see $log"
    # Where libFuzzer stopped early its last status line tells how far it got.
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    [ -z "$executions" ] && executions=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
    [ -z "$rate" ] && rate=$(sed -n 's/.*exec\/s: \([0-9]*\).*/\1/p' <<<"$last")
  fi
  printf '%-13s %9s %13s %7s  %-20s %-20s %s\n' "$t" "${rate:-?}" "${executions:-?}" "${time:-?}" \
    "${start_size[$t]}" "$(size_of "$dir/corpus/$t")" "$found"
done
exit $status
