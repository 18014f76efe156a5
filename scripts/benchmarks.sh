#!/usr/bin/env bash
# Builds and runs the benchmarks of the add-on's runs against their floors (README, Benchmarks):
# natively operations_benchmark (Google Benchmark, build/bench, without sanitizers), then under
# Wine window_benchmark.exe of the Win32 build, on the real objops.dll, in a Wine session of its
# own that is stopped at the end. Prints the machine and both tables; the whole output is also
# kept in build/benchmarks/, and the tables as Markdown in build/benchmarks/tables.md (for the
# README).
#   benchmarks.sh [--quick] [--max-points N] [--native | --win32] [--repetitions R]
#     --quick          sizes up to 10^6 points only (about two minutes)
#     --max-points N   sizes up to N points (10^4 to 10^7; default 10^7)
#     --native         only the native benchmarks; --win32 only the Win32 one
#     --repetitions R  repetitions of each Win32 case up to 10^6 points (default 9; 5 above)
set -euo pipefail
cd "$(dirname "$0")/.."

max_points=10000000
native=1
win32=1
repetitions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) max_points=1000000 ;;
    --max-points) max_points=$2; shift ;;
    --native) win32=0 ;;
    --win32) native=0 ;;
    --repetitions) repetitions=(--repetitions "$2"); shift ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
  shift
done

./scripts/setup.sh >/dev/null || exit 1
jobs=$(nproc)
out=build/benchmarks
mkdir -p "$out"

machine() {
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores," \
    "$(free -g | awk '/^Mem:/ {print $2}') GB memory; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "$(g++ --version | head -1); $(i686-w64-mingw32-g++-posix --version | head -1); $(wine --version)"
  echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet 2>/dev/null || echo ' (with changes)'), $(date -u '+%Y-%m-%d %H:%M UTC')"
}
machine | tee "$out/machine.txt"

# The table of a program's output: from its header line to the end.
table() { sed -n '/^case /,$p' "$1" | tr -d '\r'; }

if [ $native -eq 1 ]; then
  echo "=== native: build"
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DM2_SANITIZE=OFF >/dev/null
  cmake --build build/bench --target operations_benchmark -j "$jobs" >/dev/null
  echo "=== native: operations_benchmark --max-points=$max_points"
  build/bench/tests/operations_benchmark --max-points="$max_points" --benchmark_repetitions=3 \
    --benchmark_display_aggregates_only=true 2>&1 | tee "$out/native.txt"
fi

if [ $win32 -eq 1 ]; then
  echo "=== win32: build"
  cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/win32 --target window_benchmark start_desktop -j "$jobs" >/dev/null
  session=$PWD/build/win32/benchmark-wine
  tests/wine/session.sh start "$session" build/win32/tests/start_desktop.exe
  trap 'tests/wine/session.sh stop "$session"' EXIT
  echo "=== win32: window_benchmark.exe --max-points $max_points ${repetitions[*]}"
  tests/wine/run-in-wine.sh "$session" build/win32/tests/window_benchmark.exe --max-points "$max_points" \
    "${repetitions[@]}" 2>&1 | tee "$out/win32.txt"
  tests/wine/session.sh stop "$session"
  trap - EXIT
fi

# A program's table as Markdown, under the given header: a row of whitespace-separated fields
# each, and a row whose fields do not fit (a case that failed) as its text.
markdown() {
  local header=$1 file=$2
  local columns
  columns=$(awk -F'|' '{print NF - 2}' <<<"$header")
  echo "$header"
  awk -F'|' '{s = "|---"; for (i = 3; i < NF; ++i) s = s "|---:"; print s "|"}' <<<"$header"
  table "$file" | sed '1d;/^(/d' | awk -v n="$columns" '{
    if (NF == n) { s = "|"; for (i = 1; i <= NF; ++i) s = s " " $i " |"; print s }
    else { s = "| " $1 " | " $2 " | " $3 " | "; for (i = 4; i <= NF; ++i) s = s $i " "; print s "|" }
  }'
}

{
  sed 's/^/    /' "$out/machine.txt"
  if [ $native -eq 1 ]; then
    echo
    markdown "| case | objects | points | floor ms | run ms | run/floor | floor ns/pt | run ns/pt |" "$out/native.txt"
  fi
  if [ $win32 -eq 1 ]; then
    echo
    markdown "| case | objects | points | run ms | run min | floor ms | floor min | window ms | run/floor | run/(floor+window) | run ns/pt | floor ns/pt | box ms |" "$out/win32.txt"
  fi
} >"$out/tables.md"

echo
echo "=== the runs against their floors (as Markdown in $out/tables.md)"
cat "$out/machine.txt"
if [ $native -eq 1 ]; then
  echo
  echo "native (operations_benchmark, reference host in the same process, no windows):"
  table "$out/native.txt"
fi
if [ $win32 -eq 1 ]; then
  echo
  echo "Win32 under Wine (window_benchmark.exe, the real objops.dll and its windows):"
  table "$out/win32.txt"
fi
