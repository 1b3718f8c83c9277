#!/usr/bin/env bash
# The tree that `cmake --install` lays out, and the man pages' lint. (The
# Debian package is checked by tools/package-check.sh.)
# Usage: install_test.sh BUILD_DIR SOURCE_DIR (install|man)
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $3 in
install)
  # One version: the project's in CMakeLists.txt, debian/changelog's newest
  # entry, what both programs say and the man pages' headers.
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  packaged=$(sed -n '1s/^cadencer (\([^)]*\)).*/\1/p' "$source/debian/changelog")
  [ "$version" = "$packaged" ] || { echo "CMakeLists.txt says $version, debian/changelog $packaged"; exit 1; }
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for program in cadencer listedit; do
    test -x "$work/prefix/bin/$program"
    "$work/prefix/bin/$program" --version | grep -qx "$program $version"
    test -f "$work/prefix/share/man/man1/$program.1.gz"
    zcat "$work/prefix/share/man/man1/$program.1.gz" | head -n 1 | grep -q " \"cadencer $version\" " ||
      { echo "$program.1 is not of version $version"; exit 1; }
  done
  docs=$work/prefix/share/doc/cadencer
  test -f "$docs/copyright"
  zcat "$docs/changelog.gz" | cmp - "$source/debian/changelog"
  # The README and the example checklist that cadencer(1) names.
  zcat "$docs/README.md.gz" | cmp - "$source/README.md"
  cmp "$docs/examples/cadencer.cfg" "$source/examples/cadencer.cfg"
  grep -q '^\.I /usr/share/doc/cadencer/examples/cadencer\.cfg$' "$source/man/cadencer.1"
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
esac
