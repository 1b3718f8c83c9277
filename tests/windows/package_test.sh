#!/usr/bin/env bash
# Checks what the Windows build hands out: cadencer.exe and listedit.exe
# need no DLL beyond the system's own, and `cpack -G ZIP` packs them stripped
# with README.txt and the licence in CR LF, and the example checklist, in
# the folder Cadencer.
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
# One folder whatever the version, the one README.txt names.
folder=Cadencer
grep -q 'C:\\Cadencer' "$build/package/README.txt" || fail "README.txt does not name C:\\$folder"
listing=$(cd "$work/unpacked" && find . -type f | sort)
expected=$(for name in LICENSE.txt README.txt cadencer.cfg cadencer.exe listedit.exe; do echo "./$folder/$name"; done)
[ "$listing" = "$expected" ] || fail "the zip holds: $listing"
unpacked=$work/unpacked/$folder
cmp "$unpacked/cadencer.cfg" "$source/examples/windows/cadencer.cfg" || fail "example checklist differs"
for text in README.txt LICENSE.txt; do
  # Every line ends in CR LF, and the text is the source's.
  [ "$(tr -d '\r' <"$unpacked/$text" | wc -l)" = "$(grep -c $'\r$' "$unpacked/$text")" ] || fail "$text has a line without CR LF"
done
cmp <(tr -d '\r' <"$unpacked/LICENSE.txt") "$source/LICENSE" || fail "LICENSE.txt differs from LICENSE"
# The title's underline is as long as the title with its version.
title=$(sed -n '1s/\r$//p' "$unpacked/README.txt")
underline=$(sed -n '2s/\r$//p' "$unpacked/README.txt")
[ "$underline" = "$(printf '%*s' "${#title}" '' | tr ' ' '=')" ] || fail "README.txt's title is underlined by ${#underline}, not ${#title}"
grep -q 'attrib -r cadencer.cfg' "$unpacked/README.txt" || fail "README.txt is not the Windows one"
for program in cadencer.exe listedit.exe; do
  x86_64-w64-mingw32-objdump -h "$unpacked/$program" | grep -q '\.debug_' && fail "$program is not stripped"
  [ "$(stat -c %s "$unpacked/$program")" -lt "$(stat -c %s "$build/$program")" ] || fail "$program is not smaller than the build's"
done
echo "package_test: the programs and $(basename "$zip") as they should be"
