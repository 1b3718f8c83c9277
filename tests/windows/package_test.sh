#!/usr/bin/env bash
# Checks what the Windows build hands out: cadencer.exe and listedit.exe
# need no DLL beyond the system's own, and `cpack -G ZIP` packs them with the
# README and the example checklist.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
fail() { echo "package_test: $*" >&2; exit 1; }

for program in cadencer.exe listedit.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$build/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)
  [ -n "$dlls" ] || fail "$program names no DLL at all"
  for dll in $dlls; do
    case $dll in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
    *) fail "$program needs $dll" ;;
    esac
  done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work" >/dev/null)
zip=$(ls "$work"/cadencer-*-windows-x86_64.zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
folder=$(basename "$zip" .zip)
listing=$(cd "$work/unpacked" && find . -type f | sort)
[ "$listing" = "$(printf './%s/README.md\n./%s/cadencer.cfg\n./%s/cadencer.exe\n./%s/listedit.exe' "$folder" "$folder" "$folder" "$folder")" ] ||
  fail "the zip holds: $listing"
cmp "$work/unpacked/$folder/cadencer.cfg" "$source/examples/windows/cadencer.cfg" || fail "example checklist differs"
cmp "$work/unpacked/$folder/README.md" "$source/README.md" || fail "README differs"
cmp "$work/unpacked/$folder/cadencer.exe" "$build/cadencer.exe" || fail "cadencer.exe differs"
cmp "$work/unpacked/$folder/listedit.exe" "$build/listedit.exe" || fail "listedit.exe differs"
echo "package_test: the programs and $(basename "$zip") as they should be"
