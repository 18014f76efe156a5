#!/usr/bin/env bash
# Makes each checked host-call wrapper of host/M2Addon.cpp ignore its HRESULT, one at a time,
# in a copy of the tree, and runs the native test suite against it: a wrapper whose failure no
# test notices is reported as surviving. The point selector swallows the failures of
# FindObjectsInRect and DrawContour by design, so those two are expected to survive.
#   scripts/check-wrappers.sh [METHOD...]   (from anywhere; a few minutes; only the wrappers of
#                                            the methods named, when any are)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build/wrappers
rm -rf "$work/src"
mkdir -p "$work/src"
git ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$work/src")
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug -DM2_SANITIZE=ON >/dev/null || exit 1
cmake --build "$work/build" -j "$(nproc)" >/dev/null || exit 1

source=$work/src/host/M2Addon.cpp
cp "$source" "$work/M2Addon.cpp.orig"
survived=()
killed=0
while IFS=: read -r line text; do
  cp "$work/M2Addon.cpp.orig" "$source"
  sed -i "${line}s/HostCheck(/(void)(/" "$source"
  name=$(sed -n "${line}p" "$work/M2Addon.cpp.orig" | grep -o 'Checked()->[A-Za-z]*' | sed 's/Checked()->//')
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  owner=$(awk -v n="$line" 'NR<=n && /^[A-Za-z].*TM2[A-Za-z]*::/ {o=$0} END {print o}' "$work/M2Addon.cpp.orig" |
          grep -o 'TM2[A-Za-z]*::[A-Za-z]*' | head -1)
  if ! cmake --build "$work/build" -j "$(nproc)" >/dev/null 2>&1; then
    echo "line $line ($owner): does not build"; continue
  fi
  if ctest --test-dir "$work/build" -j "$(nproc)" --timeout 300 >/dev/null 2>&1; then
    echo "SURVIVED  $owner ($name, line $line)"
    survived+=("$owner")
  else
    echo "killed    $owner ($name, line $line)"
    killed=$((killed + 1))
  fi
done < <(grep -n 'HostCheck(' "$work/M2Addon.cpp.orig")
cp "$work/M2Addon.cpp.orig" "$source"
echo "=== $killed killed, ${#survived[@]} survived: ${survived[*]:-none}"
