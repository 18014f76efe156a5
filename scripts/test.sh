#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs both test suites: the native build
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the Win32 build under Wine.
# Exits non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh

./scripts/setup.sh || exit 1

status=0

# run_suite PRESET: configures, builds and tests the preset's build (CMakePresets.json).
run_suite() {
  local name=$1
  echo "=== $name: configure and build"
  local started=$SECONDS
  if ! configure_preset "$name" || ! build_preset "$name"; then
    echo "=== $name: BUILD FAILED"
    status=1
    return
  fi
  echo "=== $name: test"
  if ! ctest --preset "$name" -j "$jobs"; then
    echo "=== $name: TESTS FAILED"
    status=1
  fi
  echo "=== $name: $((SECONDS - started)) s"
}

run_suite native
run_suite win32

if [ $status -eq 0 ]; then echo "=== all suites passed"; else echo "=== FAILURES (see above)"; fi
exit $status
