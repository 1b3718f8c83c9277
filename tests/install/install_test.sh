#!/usr/bin/env bash
# The installed tree, the man page's lint, and the Debian package's contents.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR (install|man|deb)
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $3 in
install)
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  test -x "$work/prefix/bin/cadencer"
  test -f "$work/prefix/share/man/man1/cadencer.1.gz"
  test -f "$work/prefix/share/doc/cadencer/copyright"
  "$work/prefix/bin/cadencer" --version | grep -qx "cadencer 2.0.0"
  test -x "$work/prefix/bin/listedit"
  test -f "$work/prefix/share/man/man1/listedit.1.gz"
  "$work/prefix/bin/listedit" --version | grep -qx "listedit 2.0.0"
  ;;
man)
  for page in "$source/man/cadencer.1" "$source/man/listedit.1"; do
    warnings=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
    if command -v mandoc >/dev/null; then mandoc -T lint "$page"; fi
  done
  MANWIDTH=80 man -l "$source/man/cadencer.1" | grep -q "THE CHECKLIST FILE"
  # Both pages name listedit as the utility the missing-checklist screen means.
  MANWIDTH=80 man -l "$source/man/cadencer.1" | grep -q "listedit"
  MANWIDTH=80 man -l "$source/man/listedit.1" | grep -q "configuration utility"
  ;;
deb)
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
  deb=$(ls "$work"/out/cadencer_*.deb)
  listing=$(dpkg-deb -c "$deb")
  grep -q '\./usr/bin/cadencer$' <<<"$listing" || { echo "$listing"; exit 1; }
  for file in usr/bin/listedit usr/share/man/man1/listedit.1.gz usr/share/man/man1/cadencer.1.gz usr/share/doc/cadencer/copyright usr/share/doc/cadencer/changelog.gz; do
    grep -q "\./$file\$" <<<"$listing" || { echo "no $file in:"; echo "$listing"; exit 1; }
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q 'libvterm0' <<<"$depends" || { echo "Depends: $depends"; exit 1; }
  dpkg-deb -x "$deb" "$work/unpacked"
  for program in cadencer listedit; do
    file "$work/unpacked/usr/bin/$program" | grep -q ', stripped' || { file "$work/unpacked/usr/bin/$program"; exit 1; }
  done
  # No errors and no warnings; lintian's informational tags are left.
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "$report"; exit 1; }
  ;;
esac
