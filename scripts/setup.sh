#!/usr/bin/env bash
# Installs what the two builds and their tests need: the native toolchain with GoogleTest
# and Google Benchmark, the i686 mingw-w64 cross compiler, Wine with its 32-bit part, Xvfb,
# wixl with the other msitools for the installer package, and osslsigncode with openssl to
# sign the release and to test its signing, and openbox with xprop for the test of the tool
# windows under a window manager. Safe to run again: it installs only what is missing.
#   setup.sh        what the builds and tests need
#   setup.sh demo   that, and what the demo uses besides: an SVG to PNG converter and curl
#   setup.sh fuzz   only what the fuzz build needs (scripts/fuzz.sh): clang 14 with its
#                   sanitizer and libFuzzer runtimes, and what configuring the project looks for
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev googletest libbenchmark-dev
          nlohmann-json3-dev g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb xauth fonts-wine wixl msitools
          osslsigncode openssl openbox x11-utils)
if [ "${1:-}" = demo ]; then packages+=(librsvg2-bin curl ca-certificates); fi
if [ "${1:-}" = fuzz ]; then
  packages=(cmake make clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
            nlohmann-json3-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: everything is installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    SUDO=sudo
  else
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: no rights to install them; run as root:" >&2
    echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi

echo "setup: installing ${missing[*]}"
if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
