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
esac
