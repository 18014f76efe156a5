#!/usr/bin/env bash
# The installer package in a Wine prefix and on a display of its own, made anew for each run
# so that no installer state is carried from one run to the next or into the other tests:
#   package.sh RUN_IN_WINE SESSION_DIR DESKTOP_PROGRAM PROBE REMOVE_REGISTRATION
#              PACKAGE DLL VERSION OLDER_PACKAGE OLDER_DLL OLDER_VERSION MSIINFO FAILING_PACKAGE
# PACKAGE holds DLL at VERSION, OLDER_PACKAGE holds OLDER_DLL at OLDER_VERSION; FAILING_PACKAGE
# is PACKAGE with an install that fails once the files and keys are written. The keys
# and values that the package writes are compared with those that the library's own
# registration (regsvr32 and M2DllRegisterAddOn) writes for the same installed file.
set -u
run=$1 session=$2 desktop=$3 probe=$4 remove_registration=$5
package=$6 dll=$7 version=$8 older_package=$9 older_dll=${10} older_version=${11} msiinfo=${12} failing_package=${13}
source "$(dirname "$0")/own-session.sh"

new_msi=$(windows_path "$package")
old_msi=$(windows_path "$older_package")
library=$(w "$probe" library-path) || fail "no library path"
unix_library=$(w winepath -u "$library" 2>/dev/null)
folder=$(dirname "$unix_library")
vendor_folder=$(dirname "$folder")
class_key='HKCR\CLSID\{64AECBE0-ADD6-429C-9C60-14143BF05A1C}'
ours=("$class_key" 'HKLM\Software\Albea' 'HKLM\Software\Kestrel')
# The keys that the library's registration writes too (the package keeps its choices under
# Software\Kestrel besides).
keys() { w "$probe" keys "$class_key" 'HKLM\Software\Albea'; }

# msiexec NAME ARGS...: its log goes to out/NAME.log. Wine's msiexec answers the low byte
# of Windows Installer's code.
msiexec() {
  local name=$1
  shift
  w msiexec "$@" /qn /l*v "$(windows_path "$out")\\$name.log"
}

# Nothing of ours left: no file, no folder, no key, no empty parent key, no product.
expect_clean() {
  [ -e "$vendor_folder" ] && fail "$1: $vendor_folder is left: $(ls -R "$vendor_folder")"
  local left
  left=$(w "$probe" keys "${ours[@]}")
  [ -z "$left" ] || fail "$1: keys are left:"$'\n'"$left"
  left=$(w "$probe" products)
  [ -z "$left" ] || fail "$1: a product is left: $left"
}

# expect_installed WHAT DLL VERSION: the one product at VERSION, DLL its only file, whose
# version resource gives VERSION too.
expect_installed() {
  local products
  products=$(w "$probe" products)
  [ "$(wc -l <<<"$products")" -eq 1 ] && [ "${products##* }" = "$3" ] ||
    fail "$1: the products are not one at $3: $products"
  [ "$(ls "$folder")" = objops.dll ] || fail "$1: the folder holds $(ls "$folder")"
  cmp -s "$2" "$unix_library" || fail "$1: the installed library is not $(basename "$(dirname "$2")")/objops.dll"
  local file_version
  file_version=$(w "$probe" file-version "$library")
  [ "$file_version" = "$3.0" ] || fail "$1: the library's version resource says $file_version, the package $3"
}

# self_registered NAME APPLIEDID ACTIVE: the keys that the library's own registration writes,
# made from the installed path, in out/self-NAME.txt; the keys and the file removed again.
self_registered() {
  mkdir -p "$folder" && cp "$dll" "$unix_library"
  w regsvr32 /s "$library" || fail "$1: regsvr32 answered $?"
  w "$probe" register-addon "$library" "$2" "$3" || fail "$1: M2DllRegisterAddOn failed"
  keys >"$out/self-$1.txt"
  w regsvr32 /s /u "$library" || fail "$1: regsvr32 /u answered $?"
  w "$remove_registration"
  rm -rf "$vendor_folder"
  expect_clean "$1, after the library's own registration was removed"
}

expect_clean "the new prefix"

# Each form of the host's list: the package's keys are the library's own, also for an applied ID
# with a backslash at one end, which the library takes without it, and one as long as a key name
# may be.
longest=$(printf 'L%.0s' {1..255})
for form in plain:: inactive::0 applied:XYZ: applied-inactive:XYZ:0 'applied-leading:\XYZ:' 'applied-trailing:XYZ\:0' \
  "applied-longest:$longest:"; do
  IFS=: read -r name id active <<<"$form"
  properties=()
  [ -n "$id" ] && properties+=("APPLIEDID=$id")
  [ -n "$active" ] && properties+=("ACTIVE=$active")
  msiexec "install-$name" /i "$new_msi" "${properties[@]}" || fail "$name: msiexec /i answered $?"
  expect_installed "$name" "$dll" "$version"
  keys >"$out/package-$name.txt"
  if [ "$name" = plain ]; then
    w "$probe" create "$library" || fail "COM does not create the add-on from the installed library"
    # Add/Remove Programs: the folder the library is in, and who to ask.
    product=$("$msiinfo" export "$package" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
    arp=$(w "$probe" keys "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product")
    location=$(windows_path "$folder")
    grep -qiF "\"InstallLocation\" REG_SZ \"${location%\\}\\" <<<"$arp" ||
      grep -qiF "\"InstallLocation\" REG_SZ \"$location\"" <<<"$arp" || fail "plain: no InstallLocation $location in: $arp"
    grep -qF '"Contact" REG_SZ "Kestrel"' <<<"$arp" || fail "plain: no contact in: $arp"
  fi
  msiexec "remove-$name" /x "$new_msi" || fail "$name: msiexec /x answered $?"
  expect_clean "$name, removed"
  self_registered "$name" "$id" "${active:-1}"
  diff -u "$out/self-$name.txt" "$out/package-$name.txt" ||
    fail "$name: the package's keys (+) are not the library's own (-)"
  echo "$name: the package writes the library's own keys and removes them with the file"
done
cat "$out/package-applied-inactive.txt"

# Values that would name other keys, or no choice of the two, are refused before anything is
# written.
for property in 'APPLIEDID=a\b' 'APPLIEDID=\' 'APPLIEDID=\\XYZ' 'APPLIEDID=x[1]' 'APPLIEDID=[' 'APPLIEDID=]' \
  "APPLIEDID=${longest}L" "APPLIEDID=$(printf 'X%.0s' {1..300})" 'ACTIVE=2' 'ACTIVE=yes'; do
  msiexec refused /i "$new_msi" "$property" && fail "${property:0:40}... was accepted"
  expect_clean "${property:0:40}... refused"
done
echo "refused: APPLIEDID with a backslash inside or brackets, or longer than 255 characters; ACTIVE other than 1 and 0"
# The package writes the machine's keys: an install for one user is refused.
msiexec per-user-empty /i "$new_msi" ALLUSERS= && fail "ALLUSERS= was accepted"
expect_clean "ALLUSERS= refused"
msiexec per-user-2 /i "$new_msi" ALLUSERS=2 MSIINSTALLPERUSER=1 && fail "ALLUSERS=2 MSIINSTALLPERUSER=1 was accepted"
expect_clean "ALLUSERS=2 MSIINSTALLPERUSER=1 refused"
echo "refused: an install for one user"
# The library's row: its version and language as its version resource has them, no hash; who
# to ask in Add/Remove Programs.
"$msiinfo" export "$package" File | tr -d '\r' | grep -q -P "^objops.dll\tLibrary\tobjops.dll\t[0-9]+\t$version.0\t1033\t" ||
  fail "the File row of objops.dll: $("$msiinfo" export "$package" File | tail -1)"
[ "$("$msiinfo" export "$package" MsiFileHash | tr -d '\r' | sed -n '4,$p')" = "" ] || fail "the package hashes a versioned file"
for property in ARPCONTACT ARPHELPLINK ARPURLINFOABOUT; do
  "$msiinfo" export "$package" Property | tr -d '\r' | grep -q -P "^$property\t." || fail "no $property"
done

# The oldest Windows that the package installs on is the library's, Windows XP SP3: VersionNT
# 501 with ServicePackLevel 3, or any later version. An installed product can always be removed.
floor_condition='Installed OR VersionNT > 501 OR (VersionNT = 501 AND ServicePackLevel >= 3)'
floor_message='The Albea GIS object operations add-on needs Windows XP SP3 or later.'
"$msiinfo" export "$package" LaunchCondition | tr -d '\r' | grep -q -x -F "$floor_condition"$'\t'"$floor_message" ||
  fail "the package has no launch condition for Windows XP SP3"
# windows MAJOR MINOR BUILD SERVICE_PACK: the Windows version that programs started from now on
# see, written where winecfg writes it (in both views of the registry). winecfg itself sets
# only versions that have a 64-bit edition in a 64-bit prefix, and none with another service
# pack.
windows() {
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion' view
  for view in 32 64; do
    w reg add "$key" /v CurrentMajorVersionNumber /t REG_DWORD /d "$1" /reg:$view /f &&
      w reg add "$key" /v CurrentMinorVersionNumber /t REG_DWORD /d "$2" /reg:$view /f &&
      w reg add "$key" /v CurrentVersion /d "$1.$2" /reg:$view /f &&
      w reg add "$key" /v CurrentBuild /d "$3" /reg:$view /f &&
      w reg add "$key" /v CurrentBuildNumber /d "$3" /reg:$view /f &&
      w reg add "$key" /v CSDVersion /d "Service Pack $4" /reg:$view /f || return 1
  done >/dev/null
  w reg add 'HKLM\System\CurrentControlSet\Control\Windows' /v CSDVersion /t REG_DWORD /d $(($4 * 256)) /f >/dev/null
}
# seen NAME VERSIONNT SERVICE_PACK: the log of msiexec NAME gives the properties that Windows
# Installer saw.
seen() {
  grep -q -a -x -F "Property(S): VersionNT = $2" "$out/$1.log" &&
    grep -q -a -x -F "Property(S): ServicePackLevel = $3" "$out/$1.log" ||
    fail "$1: Windows Installer did not see VersionNT $2 with ServicePackLevel $3"
}
original_windows=$(w winecfg -v | tr -d '\r')
original_ver=$(w cmd /c ver | tr -d '\r')
windows 5 0 2195 4 || fail "cannot set Windows 2000"
msiexec floor-2000 /i "$new_msi" && fail "the package installed on Windows 2000"
seen floor-2000 500 4
expect_clean "refused on Windows 2000"
# Wine's msiexec writes the message of a launch condition into no log (Windows Installer does);
# with a user interface it shows it in a box of its own caption.
w msiexec /i "$new_msi" /qb &
installer=$!
box=$(w "$probe" answer-box "Install Failed") || fail "no box told why the package did not install"
wait $installer && fail "the package installed on Windows 2000 with a user interface"
[ "$box" = "$floor_message" ] || fail "the box said: $box"
expect_clean "refused on Windows 2000 with a user interface"
windows 5 1 2600 2 || fail "cannot set Windows XP SP2"
msiexec floor-xp-sp2 /i "$new_msi" && fail "the package installed on Windows XP SP2"
seen floor-xp-sp2 501 2
expect_clean "refused on Windows XP SP2"
windows 5 1 2600 3 || fail "cannot set Windows XP SP3"
msiexec floor-xp-sp3 /i "$new_msi" || fail "on Windows XP SP3: msiexec /i answered $?"
seen floor-xp-sp3 501 3
expect_installed "on Windows XP SP3" "$dll" "$version"
windows 5 1 2600 2 || fail "cannot set Windows XP SP2"
msiexec floor-remove-xp-sp2 /x "$new_msi" || fail "on Windows XP SP2, the installed product: msiexec /x answered $?"
seen floor-remove-xp-sp2 501 2
expect_clean "removed on Windows XP SP2"
w winecfg -v "$original_windows" || fail "cannot set $original_windows back"
[ "$(w cmd /c ver | tr -d '\r')" = "$original_ver" ] || fail "the Windows version is not $original_ver again"
echo "floor: refused on Windows 2000 SP4 and XP SP2 with its message, installed on XP SP3 and removed on XP SP2;" \
  "$original_windows again"

# An upgrade replaces the older product; the older package then refuses to replace the newer.
# Another add-on's key in the host's list stays through all of it.
other_key='HKLM\Software\Albea\GIS\AddOns\{0B5F4A39-2D7C-4E8B-9A61-3C2F1E0D7B44}'
w reg add "$other_key" /ve /d "another add-on" /reg:32 /f >/dev/null || fail "cannot add another add-on's key"
w "$probe" keys "$other_key" >"$out/other.txt"
ours_only() { keys | grep -v -F -e '{0B5F4A39-2D7C-4E8B-9A61-3C2F1E0D7B44}' -e '"another add-on"'; }
msiexec install-older /i "$old_msi" || fail "the older package: msiexec /i answered $?"
expect_installed "the older package" "$older_dll" "$older_version"
msiexec upgrade /i "$new_msi" || fail "the upgrade: msiexec /i answered $?"
expect_installed "the upgrade" "$dll" "$version"
ours_only | diff -u "$out/self-plain.txt" - || fail "upgraded: the keys are not the library's own"
keys >"$out/before-downgrade.txt"
msiexec downgrade /i "$old_msi" && fail "the older package replaced the newer"
expect_installed "after the refused downgrade" "$dll" "$version"
keys | diff -u "$out/before-downgrade.txt" - || fail "the refused downgrade changed keys"
msiexec remove-upgraded /x "$new_msi" || fail "the upgraded product: msiexec /x answered $?"
w "$probe" keys "$other_key" | diff -u "$out/other.txt" - || fail "another add-on's key was touched"
w reg delete 'HKLM\Software\Albea' /f /reg:32 >/dev/null
expect_clean "upgraded, removed"
echo "upgrade: one product, the newer library; downgrade refused; another add-on's key untouched"

# An upgrade that names no choice keeps those of the product it replaces, and a repair, after
# the library and the host's keys were deleted, writes them back where they were. (Wine's
# msiexec /f takes neither a package nor a product code; REINSTALL does what /famus does.)
msiexec install-older-applied /i "$old_msi" APPLIEDID=XYZ ACTIVE=0 || fail "older, applied: msiexec /i answered $?"
msiexec upgrade-applied /i "$new_msi" || fail "the upgrade of applied: msiexec /i answered $?"
expect_installed "the upgrade of applied" "$dll" "$version"
keys | diff -u "$out/self-applied-inactive.txt" - || fail "upgraded: the applied form is not kept"
rm "$unix_library"
w reg delete 'HKLM\Software\Albea' /f /reg:32 >/dev/null
msiexec repair /i "$new_msi" REINSTALL=ALL REINSTALLMODE=amus || fail "the repair answered $?"
expect_installed "repaired" "$dll" "$version"
keys | diff -u "$out/self-applied-inactive.txt" - || fail "repaired: the keys are not those installed"
msiexec remove-repaired /x "$new_msi" || fail "the repaired product: msiexec /x answered $?"
expect_clean "repaired, removed"
echo "upgrade keeps the applied ID and the inactive state; repair restores file and keys"

# An upgrade installs the newer product before it removes the older, which then leaves what the
# newer one uses: an upgrade that lists the add-on inactive keeps its key, an upgrade that names
# another applied ID is refused.
msiexec install-older-plain /i "$old_msi" || fail "older, plain: msiexec /i answered $?"
msiexec upgrade-inactive /i "$new_msi" ACTIVE=0 || fail "the upgrade to inactive: msiexec /i answered $?"
expect_installed "the upgrade to inactive" "$dll" "$version"
keys | diff -u "$out/self-inactive.txt" - || fail "upgraded to inactive: the keys are not the library's own"
msiexec remove-upgraded-inactive /x "$new_msi" || fail "upgraded to inactive: msiexec /x answered $?"
expect_clean "upgraded to inactive, removed"
msiexec install-older-xyz /i "$old_msi" APPLIEDID=XYZ || fail "older, XYZ: msiexec /i answered $?"
msiexec upgrade-other-id /i "$new_msi" APPLIEDID=OTHER && fail "an upgrade to another applied ID was accepted"
expect_installed "after the refused change of applied ID" "$older_dll" "$older_version"
keys | diff -u "$out/self-applied.txt" - || fail "the refused change of applied ID changed keys"
msiexec upgrade-same-id /i "$new_msi" 'APPLIEDID=\XYZ' || fail "the upgrade naming \\XYZ: msiexec /i answered $?"
expect_installed "upgraded naming \\XYZ" "$dll" "$version"
keys | diff -u "$out/self-applied.txt" - || fail "upgraded naming \\XYZ: the keys are not the library's own"
msiexec remove-same-id /x "$new_msi" || fail "upgraded naming \\XYZ: msiexec /x answered $?"
expect_clean "upgraded naming \\XYZ, removed"
echo "upgrade: ACTIVE may change, the applied ID may not"

# INSTALLFOLDER: the folder of a first install, kept by an upgrade; at the uninstall, the folders
# the install made go and one that was there before stays.
default_folder=$folder
mkdir -p "$(w winepath -u 'C:\Tools' 2>/dev/null)" || fail "cannot make C:\\Tools"
tools=$(w winepath -u 'C:\Tools' 2>/dev/null)
library='C:\Tools\GIS\objops\objops.dll'
unix_library=$tools/GIS/objops/objops.dll
folder=$tools/GIS/objops
msiexec install-older-folder /i "$old_msi" 'INSTALLFOLDER=C:\Tools\GIS\objops\' || fail "older, C:\\Tools: msiexec /i answered $?"
expect_installed "older in C:\\Tools\\GIS\\objops" "$older_dll" "$older_version"
msiexec upgrade-other-folder /i "$new_msi" 'INSTALLFOLDER=C:\Elsewhere\' && fail "an upgrade to another folder was accepted"
expect_installed "after the refused change of folder" "$older_dll" "$older_version"
msiexec upgrade-folder /i "$new_msi" || fail "the upgrade in C:\\Tools: msiexec /i answered $?"
expect_installed "upgraded in C:\\Tools\\GIS\\objops" "$dll" "$version"
[ -e "$default_folder" ] && fail "the upgrade made the default folder $default_folder"
w "$probe" create "$library" || fail "COM does not create the add-on from $library"
product=$("$msiinfo" export "$package" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
w "$probe" keys "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product" |
  grep -qiF '"InstallLocation" REG_SZ "C:\Tools\GIS\objops\' || fail "Add/Remove Programs names another folder"
msiexec remove-folder /x "$new_msi" || fail "upgraded in C:\\Tools: msiexec /x answered $?"
[ -d "$tools" ] || fail "the uninstall removed C:\\Tools, which was there before"
[ -z "$(ls -A "$tools")" ] || fail "the uninstall left in C:\\Tools: $(ls -R "$tools")"
rmdir "$tools"
expect_clean "installed in C:\\Tools\\GIS\\objops, removed"
folder=$default_folder
library=$(w "$probe" library-path)
unix_library=$folder/objops.dll
echo "INSTALLFOLDER: kept by the upgrade, named in Add/Remove Programs; the folders made for it removed"

# An upgrade whose install fails leaves the older product installed and the add-on creatable;
# an upgrade that then works replaces it. It fails before the newer library is written: past
# that point Wine's rollback deletes the files and values that the failed install wrote, the
# older product's among them, where Windows Installer puts the older ones back.
msiexec install-older-failing /i "$old_msi" || fail "older, before the failing upgrade: msiexec /i answered $?"
msiexec failing-upgrade /i "$(windows_path "$failing_package")" && fail "the failing upgrade succeeded"
products=$(w "$probe" products)
[ "$(wc -l <<<"$products")" -eq 1 ] && [ "${products##* }" = "$older_version" ] ||
  fail "after the failing upgrade, the products are not the older one: $products"
w "$probe" create "$library" || fail "after the failing upgrade, COM does not create the add-on"
keys | diff -u "$out/self-plain.txt" - || fail "after the failing upgrade, the keys are not the library's own"
msiexec upgrade-after-failing /i "$new_msi" || fail "the upgrade after the failing one: msiexec /i answered $?"
expect_installed "upgraded after the failing upgrade" "$dll" "$version"
msiexec remove-after-failing /x "$new_msi" || fail "upgraded after the failing upgrade: msiexec /x answered $?"
expect_clean "upgraded after the failing upgrade, removed"
echo "a failing upgrade leaves the older product installed and creatable"
