#!/usr/bin/env bash
# The Windows zip as a user unpacks it: into a folder whose path has spaces
# and letters outside ASCII (é, Cyrillic, CJK). Checks what it holds, CRLF
# line ends in every text file, the readme's version and the browsers it
# names against what the page uses (page_browsers.py), the import tables
# against the Windows XP SP3 list, and under Wine kwo-host.exe --version,
# the module loaded from there by a probe host that reads its export and its
# version resource back, kwo-host.exe's version resource and manifest, and
# kwo-host.exe's frame against the linux-release kwo-host's; then the
# one-file page opened from that folder in Chromium (web/tests/, which needs
# the linux-release kwo-host and web/node_modules).
#   bash tests/release/unpacked_test.sh dist/3d-orx-VERSION-win32.zip
set -euo pipefail
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
name=$(basename "$zip" .zip)
version=${name#3d-orx-}
version=${version%-win32}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/Effects folder é Ж 中/$name"
mkdir -p "$(dirname "$folder")"
unzip -q "$zip" -d "$(dirname "$folder")"
status=0
fail() {
  echo "unpacked_test.sh: $*" >&2
  status=1
}

expected="3d-orx-page.html
3d.orx
CHANGES.txt
README-Windows.txt
THIRD-PARTY.txt
castle.asc
cube.asc
kwo-host.exe
steps.asc"
[ -f "$root/LICENSE" ] && expected=$(printf '%s\nLICENSE.txt' "$expected" | LC_ALL=C sort)
held=$(cd "$folder" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
[ "$held" = "$expected" ] || fail "the zip's folder holds:"$'\n'"$held"$'\n'"instead of:"$'\n'"$expected"
[ "$(cd "$work" && find . -mindepth 2 -maxdepth 2)" = "./Effects folder é Ж 中/$name" ] ||
  fail "the zip holds more than its one folder"
# Notepad before Windows 10 shows a file with bare LF line ends as one line:
# every text file (one without a NUL byte) has CRLF on every line.
texts=0
while IFS= read -r -d '' file; do
  LC_ALL=C grep -qI '' "$file" || continue
  texts=$((texts + 1))
  if LC_ALL=C grep -qv $'\r$' "$file" || [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" != '\n' ]; then
    fail "${file#"$folder/"} has a line without CRLF"
  fi
done < <(find "$folder" -type f -print0)
[ "$texts" -ge 8 ] || fail "only $texts text files in the zip: the texts, the models and the page"
[ "$(head -n 1 "$folder/README-Windows.txt" | tr -d '\r')" = "3d.orx $version for Windows" ] ||
  fail "README-Windows.txt does not begin with its version"
python3 "$here/page_browsers.py" "$folder/3d-orx-page.html" "$folder/README-Windows.txt" ||
  fail "README-Windows.txt names other browsers than the page needs (above)"

bash "$here/check_imports.sh" "$here/xp_sp3_imports.txt" "$folder/3d.orx" "$folder/kwo-host.exe" ||
  fail "an import outside Windows XP SP3 (above)"

export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
sh "$root/tests/windows/wine_prefix.sh" "$WINEPREFIX" >/dev/null 2>&1
said=$(wine "$folder/kwo-host.exe" --version | tr -d '\r')
[ "$said" = "kwo-host $version" ] || fail "kwo-host.exe --version said '$said'"

i686-w64-mingw32-g++-win32 -std=c++20 -O1 -municode -static "$here/module_probe.cpp" -lversion \
  -o "$work/module_probe.exe"
probe=$(wine "$work/module_probe.exe" "$folder/3d.orx" | tr -d '\r') || fail "the probe host failed"
# The company and copyright are LICENSE's copyright line.
copyright=$(grep -m 1 '^Copyright ' "$root/LICENSE")
company=$(printf '%s' "$copyright" | sed -E 's/^Copyright \(c\) [0-9, -]+ //')
version_strings() {
  printf 'FileVersion numbers %s.0\nFileDescription %s\nProductName 3d.orx\nFileVersion %s\n' "$version" "$1" "$version"
  printf 'ProductVersion %s\nCompanyName %s\nLegalCopyright %s\nOriginalFilename %s' "$version" "$company" "$copyright" "$2"
}
wanted="identifier Zorbix 3DORX v1
description Render ORX / 3D
$(version_strings "3D wire-frame effect module" 3d.orx)"
[ "$probe" = "$wanted" ] || fail "the module loaded from the folder told:"$'\n'"$probe"$'\n'"instead of:"$'\n'"$wanted"
# kwo-host.exe: its version resource, then its manifest, which must be XML
# that asks to run as invoked and is long-path aware.
program=$(wine "$work/module_probe.exe" --program "$folder/kwo-host.exe" | tr -d '\r') ||
  fail "the probe read no version resource or manifest of kwo-host.exe"
wanted=$(version_strings "Checks, imports and renders models for the 3d.orx effect" kwo-host.exe)
[ "$(printf '%s\n' "$program" | head -n 8)" = "$wanted" ] ||
  fail "kwo-host.exe's version resource told:"$'\n'"$program"$'\n'"instead of:"$'\n'"$wanted"
printf '%s\n' "$program" | tail -n +9 | python3 -c '
import sys
import xml.etree.ElementTree as ET
root = ET.fromstring(sys.stdin.read().strip())
v1, v2, v3 = ("urn:schemas-microsoft-com:asm.v%d" % n for n in (1, 2, 3))
smi = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
identity = root.find("{%s}assemblyIdentity" % v1)
level = root.find(".//{%s}requestedExecutionLevel" % v2)
long_paths = root.find(".//{%s}windowsSettings/{%s}longPathAware" % (v3, smi))
assert identity is not None and identity.get("version") == sys.argv[1] + ".0", "its identity"
assert level is not None and level.get("level") == "asInvoker", "asInvoker"
assert long_paths is not None and long_paths.text == "true", "longPathAware"
' "$version" || fail "kwo-host.exe's manifest is not the one asked for (above)"

# The shipped kwo-host.exe and module, run from the unpacked folder, do what
# the Linux build does: the castle's GIF, an imported OBJ, a check and a
# settings block that comes back the same.
linux_host=$root/build/linux-release/module/kwo-host
in_folder() { (cd "$folder" && wine ./kwo-host.exe "$@" | tr -d '\r'); }
in_folder render --model castle.asc --frames 30 --out windows.gif >/dev/null || fail "kwo-host.exe render failed"
"$linux_host" render --model "$root/models/castle.asc" --frames 30 --out "$work/linux.gif" >/dev/null
cmp -s "$folder/windows.gif" "$work/linux.gif" || fail "kwo-host.exe's GIF of the castle is not the Linux one"
cp "$root/tests/import/fixtures/house.obj" "$folder/"
in_folder import house.obj -o house.asc >/dev/null || fail "kwo-host.exe import failed"
"$linux_host" import "$root/tests/import/fixtures/house.obj" -o "$work/house.asc" >/dev/null
cmp -s "$folder/house.asc" "$work/house.asc" || fail "kwo-host.exe's import of house.obj is not the Linux one"
checked=$(in_folder check house.asc | tail -n 1) || fail "kwo-host.exe check failed"
[ "$checked" = "$("$linux_host" check "$work/house.asc" | tail -n 1 | sed "s|$work/||")" ] ||
  fail "kwo-host.exe check said '$checked'"
in_folder render --model castle.asc --color 0xFF8000 --frames 2 --out a.png --save-settings first.blk >/dev/null &&
  in_folder render --load-settings first.blk --model-dir . --frames 2 --out b.png --save-settings second.blk \
    >/dev/null || fail "kwo-host.exe's settings round trip failed"
cmp -s "$folder/first.blk" "$folder/second.blk" || fail "the settings block did not come back the same"
rm -f "$folder"/{windows.gif,house.obj,house.asc,a.png,b.png,first.blk,second.blk}

ORX_ONE_FILE_PAGE="$folder/3d-orx-page.html" node --test "$root/web/tests/one_file_page.test.mjs" ||
  fail "the one-file page from the unpacked folder (above)"

[ $status -eq 0 ] && echo "unpacked_test.sh: $name unpacked into a folder with é Ж 中 in its path: all checks passed"
exit $status
