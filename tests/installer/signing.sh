#!/usr/bin/env bash
# scripts/release.sh's Authenticode signing, with a throwaway certificate made here: with
# SIGN_PKCS12 and SIGN_PASSWORD the released library and package verify against that
# certificate, the package holds the signed library and the checksums are of the signed
# files; without them the script says it did not sign and releases the files as built; a
# certificate that cannot be used, or one variable without the other, releases nothing.
#   signing.sh SOURCE_DIR BUILD_DIR WORK_DIR PACKAGE DLL
set -u
source=$1 build=$2 work=$3 package=$4 dll=$5
name=$(basename "$package")

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=objops signing test" \
  -addext extendedKeyUsage=codeSigning -keyout key.pem -out cert.pem 2>openssl.log ||
  fail "openssl req: $(cat openssl.log)"
openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passout pass:'a pass; word' 2>openssl.log ||
  fail "openssl pkcs12: $(cat openssl.log)"
built_sums=$(sha256sum "$package" "$dll")

# release NAME [VARIABLE=VALUE...]: release.sh into NAME with only the signing variables given.
release() {
  local output=$1
  shift
  env -u SIGN_PKCS12 -u SIGN_PASSWORD "$@" "$source/scripts/release.sh" --no-build "$build" "$work/$output" \
    >"$output.out" 2>"$output.err"
}

# verify FILE: osslsigncode finds a signature by the throwaway certificate, and it holds.
verify() {
  local report
  report=$(osslsigncode verify -CAfile cert.pem -in "$1" 2>&1) || fail "$1 does not verify: $report"
  grep -q '^Signature verification: ok$' <<<"$report" || fail "$1: no signature reported as ok: $report"
}

release signed SIGN_PKCS12=cert.p12 SIGN_PASSWORD='a pass; word' || fail "signed release answered $?: $(cat signed.err)"
grep -q 'NOT SIGNED' signed.err && fail "the signed release says it did not sign"
verify signed/objops.dll
verify "signed/$name"
(cd signed && sha256sum --quiet -c SHA256SUMS) || fail "the checksums of the signed release do not hold"
mkdir extracted
msiextract -C extracted "signed/$name" >/dev/null || fail "msiextract answered $?"
extracted_dll=$(find extracted -name objops.dll)
[ -n "$extracted_dll" ] || fail "the signed package holds no objops.dll"
cmp -s "$extracted_dll" signed/objops.dll || fail "the signed package does not hold the signed library"
# Its custom actions, run on the site's machine, are signed too.
msiinfo extract "signed/$name" Binary.SetupActions >setup-actions.dll || fail "the signed package has no custom actions"
verify setup-actions.dll
[ "$(sha256sum "$package" "$dll")" = "$built_sums" ] || fail "signing changed the build's own files"

release unsigned || fail "unsigned release answered $?: $(cat unsigned.err)"
grep -q 'NOT SIGNED' unsigned.err || fail "the unsigned release does not say so: $(cat unsigned.err)"
cmp -s "$dll" unsigned/objops.dll || fail "the unsigned library is not the one built"
cmp -s "$package" "unsigned/$name" || fail "the unsigned package is not the one built"
for file in unsigned/objops.dll "unsigned/$name"; do
  osslsigncode verify -in "$file" >/dev/null 2>&1 && fail "$file has a signature"
done

# Nothing is released when signing was asked for and cannot be done.
while IFS='|' read -r case pkcs12 password; do
  vars=()
  [ "$pkcs12" = - ] || vars+=("SIGN_PKCS12=$pkcs12")
  [ "$password" = - ] || vars+=("SIGN_PASSWORD=$password")
  release "$case" "${vars[@]}" && fail "$case: release.sh signed nothing and answered 0"
  [ -e "$case" ] && fail "$case: a release folder was made"
  grep -q 'NOT SIGNED' "$case.err" && fail "$case: said it did not sign instead of failing"
  [ -s "$case.err" ] || fail "$case: failed without a word"
done <<'CASES'
wrong-password|cert.p12|not the password
no-such-file|missing.p12|a pass; word
only-pkcs12|cert.p12|-
only-password|-|a pass; word
CASES
echo "signing: signed objops.dll, $name and its custom actions verify; unsigned release said so; 4 failed configurations refused"
