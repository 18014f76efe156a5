#!/usr/bin/env bash
# scripts/release.sh on this build: the folder holds the package and the library as built,
# the manual for integrators (docs/real-host.md) whole and alone, the project's licence and
# those of what the library links statically, and checksums that hold.
#   release-folder.sh SOURCE_DIR BUILD_DIR OUTPUT_DIR PACKAGE DLL
set -u
unset SIGN_PKCS12 SIGN_PASSWORD
source=$1 build=$2 output=$3 package=$4 dll=$5

fail() {
  echo "FAIL: $*"
  exit 1
}

"$source/scripts/release.sh" --no-build "$build" "$output" >/dev/null || fail "release.sh answered $?"
cd "$output"
sha256sum --quiet -c SHA256SUMS || fail "the checksums do not hold"
[ "$(wc -l <SHA256SUMS)" -eq "$(find . -type f ! -name SHA256SUMS | wc -l)" ] || fail "a file has no checksum"
cmp -s "$package" "$(basename "$package")" || fail "the package is not the one built"
cmp -s "$dll" objops.dll || fail "the library is not the one built"
section=USING-IT-IN-THE-REAL-HOST.txt
[ "$(head -1 "$section")" = "### Using it in the real host" ] || fail "$section does not start with its heading"
grep -q -- 'msiexec /i' "$section" || fail "$section does not say how to install the package"
[ "$(grep -c -E '^(#|##|###) ' "$section")" -eq 1 ] || fail "$section runs into the next section"
cmp -s <(tail -n +2 "$source/docs/real-host.md") <(sed '1d;$d' "$section") && [ -z "$(tail -1 "$section")" ] ||
  fail "$section is not the text of docs/real-host.md"
cmp -s "$source/LICENSE" LICENSE || fail "LICENSE is not the project's"
grep -q '^MIT License$' LICENSE && grep -q 'Copyright (c) 2026 Kestrel' LICENSE || fail "LICENSE is not MIT's, of Kestrel"
for licence in licences/mingw-w64-runtime.txt licences/gcc-runtime.txt licences/GPL-3.txt; do
  [ -s "$licence" ] || fail "$licence is missing"
done
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' licences/gcc-runtime.txt || fail "the GCC Runtime Library Exception is missing"
grep -q 'winpthreads' licences/mingw-w64-runtime.txt || fail "the licence of winpthreads is missing"
echo "release folder: $(ls | tr '\n' ' ')"
