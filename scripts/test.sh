#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs both test suites: the native build
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the Win32 build under Wine.
# Exits non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh || exit 1

jobs=$(nproc)
status=0

run_suite() {
  local name=$1 dir=$2; shift 2
  echo "=== $name: configure and build"
  local started=$SECONDS
  if ! cmake -S . -B "$dir" "$@" >/dev/null || ! cmake --build "$dir" -j "$jobs"; then
    echo "=== $name: BUILD FAILED"
    status=1
    return
  fi
  echo "=== $name: test"
  if ! ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs"; then
    echo "=== $name: TESTS FAILED"
    status=1
  fi
  echo "=== $name: $((SECONDS - started)) s"
}

run_suite native build/native -DCMAKE_BUILD_TYPE=Debug -DM2_SANITIZE=ON
run_suite win32 build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release

if [ $status -eq 0 ]; then echo "=== all suites passed"; else echo "=== FAILURES (see above)"; fi
exit $status
