#!/usr/bin/env bash
# Puts what is handed to an integrator into one folder, with its checksums:
#   release.sh [--no-build] [BUILD_DIR [OUTPUT_DIR]]
# BUILD_DIR is the Win32 build (default build/win32), configured and built first unless
# --no-build; OUTPUT_DIR (default build/release) is made anew and gets
#   objops-<version>.msi         the installer package
#   objops.dll                   the library, for an installation by hand
#   USING-IT-IN-THE-REAL-HOST.txt  the manual docs/real-host.md, "Using it in the real host"
#   LICENSE                      the project's licence (MIT)
#   licences/                    the licences of what the library links statically
#   SHA256SUMS                   the checksums of all of them (sha256sum -c SHA256SUMS)
# With SIGN_PKCS12 (a PKCS#12 file holding a code-signing certificate and its key) and
# SIGN_PASSWORD (its password) set, the library and the package are signed with Authenticode
# (osslsigncode): the library and the package's custom actions (objops-setup.dll) first, then a
# package built around both signed with the build's own steps (installer/BuildPackage.cmake),
# then that package. Without them the files
# are released as built, unsigned, and the script says so on stderr.
set -euo pipefail
# The certificate's file is named from the caller's folder, the rest from the repository's.
if [ -n "${SIGN_PKCS12:-}" ]; then SIGN_PKCS12=$(realpath -m -- "$SIGN_PKCS12"); fi
cd "$(dirname "$0")/.."

build=1
if [ "${1:-}" = --no-build ]; then
  build=0
  shift
fi
build_dir=${1:-build/win32}
output=${2:-build/release}

if [ $build -eq 1 ]; then
  ./scripts/setup.sh
  source scripts/lib/build.sh
  configure_preset win32 "$build_dir"
  build_folder "$build_dir" objops msi
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
package=$build_dir/installer/objops-$version.msi
library=$build_dir/dll/objops.dll
setup_actions=$build_dir/installer/actions/objops-setup.dll
for file in "$package" "$library" "$setup_actions"; do
  [ -f "$file" ] || { echo "release: $file is missing; build $build_dir first" >&2; exit 1; }
done

if [ -n "${SIGN_PKCS12:-}" ] && [ -n "${SIGN_PASSWORD+set}" ]; then
  command -v osslsigncode >/dev/null || { echo "release: osslsigncode is missing (scripts/setup.sh)" >&2; exit 1; }
  [ -r "$SIGN_PKCS12" ] || { echo "release: SIGN_PKCS12: cannot read $SIGN_PKCS12" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The password goes through a pipe, not the command line, which other users can list.
  sign() {
    printf '%s' "$SIGN_PASSWORD" |
      osslsigncode sign -pkcs12 "$SIGN_PKCS12" -readpass - -h sha256 \
        -n "Albea GIS object operations add-on" -in "$1" -out "$2" >"$work/sign.log" 2>&1 ||
      { cat "$work/sign.log" >&2; echo "release: could not sign $1" >&2; exit 1; }
  }
  cached() { sed -n "s/^$1:FILEPATH=//p" "$build_dir/CMakeCache.txt"; }
  sign "$library" "$work/objops.dll"
  sign "$setup_actions" "$work/objops-setup.dll"
  cmake -DVERSION="$version" -DDLL="$work/objops.dll" -DSETUP_ACTIONS="$work/objops-setup.dll" -DOUTPUT="$work/unsigned.msi" -DWORK_DIR="$work/package" \
        -DWIXL="$(cached M2_WIXL)" -DMSIBUILD="$(cached M2_MSIBUILD)" -DMSIINFO="$(cached M2_MSIINFO)" \
        -P installer/BuildPackage.cmake
  sign "$work/unsigned.msi" "$work/$(basename "$package")"
  library=$work/objops.dll
  package=$work/$(basename "$package")
  echo "release: signed objops.dll and $(basename "$package") with the certificate of $SIGN_PKCS12" >&2
elif [ -n "${SIGN_PKCS12:-}${SIGN_PASSWORD:-}" ]; then
  echo "release: SIGN_PKCS12 and SIGN_PASSWORD go together; set both to sign, or neither" >&2
  exit 1
else
  echo "release: NOT SIGNED: SIGN_PKCS12 and SIGN_PASSWORD are not set, so objops.dll and the package are released unsigned" >&2
fi

rm -rf "$output"
mkdir -p "$output/licences"
cp "$package" "$library" LICENSE "$output/"

# The manual docs/real-host.md whole, under the heading that the text has always had, and the
# blank line that has always closed it.
manual=docs/real-host.md
[ "$(head -1 "$manual" 2>/dev/null)" = "# Using it in the real host" ] && [ "$(wc -l <"$manual")" -gt 1 ] ||
  { echo "release: $manual does not start with \"# Using it in the real host\"" >&2; exit 1; }
{ echo "### Using it in the real host"; tail -n +2 "$manual"; echo; } >"$output/USING-IT-IN-THE-REAL-HOST.txt"

# The licences, from the Debian packages that hold the static libraries the library is linked
# with: the mingw-w64 runtime with winpthreads, and GCC's libstdc++ and libgcc (GPL 3 with the
# GCC Runtime Library Exception, whose text the copyright file holds).
copyright_of() {
  local package
  package=$(dpkg -S "$(readlink -f "$1")" | head -1 | cut -d: -f1)
  echo "/usr/share/doc/$package/copyright"
}
mingw_runtime=$(copyright_of /usr/i686-w64-mingw32/lib/libwinpthread.a)
gcc_runtime=$(copyright_of "$(i686-w64-mingw32-g++-posix -print-file-name=libstdc++.a)")
for file in "$mingw_runtime" "$gcc_runtime" /usr/share/common-licenses/GPL-3; do
  [ -s "$file" ] || { echo "release: licence $file not found" >&2; exit 1; }
done
cp "$mingw_runtime" "$output/licences/mingw-w64-runtime.txt"
cp "$gcc_runtime" "$output/licences/gcc-runtime.txt"
cp /usr/share/common-licenses/GPL-3 "$output/licences/GPL-3.txt"
cat >"$output/licences/README.txt" <<TEXT
objops.dll is linked statically with these libraries, whose licences are here:

- the mingw-w64 runtime and its winpthreads library: mingw-w64-runtime.txt
  (the copyright file of the Debian package $(basename "$(dirname "$mingw_runtime")"))
- GCC's libstdc++ and libgcc, under the GNU General Public License version 3 (GPL-3.txt)
  with the GCC Runtime Library Exception, version 3.1: gcc-runtime.txt
  (the copyright file of the Debian package $(basename "$(dirname "$gcc_runtime")"), which
  holds the exception's text)
TEXT

(cd "$output" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)
echo "release: $output"
ls -l "$output" "$output/licences"
