#!/usr/bin/env bash
# What tools/setup.sh tells an ordinary user who cannot install packages:
# the lines for root to run, and why. Its commands are stand-ins on PATH:
# `id -u` is 1000, dpkg-query knows only some packages as installed, and
# apt-get must not run.
# Usage: setup_test.sh SOURCE_DIR
set -euo pipefail
source=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

printf '#!/bin/sh\necho 1000\n' >"$fake/id"
cat >"$fake/dpkg-query" <<'END'
#!/bin/sh
# Every package but cmake and libvterm-dev is installed.
for last; do :; done
case $last in cmake | libvterm-dev) exit 1 ;; esac
printf 'install ok installed'
END
printf '#!/bin/sh\necho apt-get ran >&2\nexit 99\n' >"$fake/apt-get"
chmod +x "$fake"/*

expect() {  # expect REASON: runs setup.sh --build-only and compares what it says
  local status=0 said
  said=$(PATH=$fake "$BASH" "$source/tools/setup.sh" --build-only 2>&1 </dev/null) || status=$?
  local wanted="setup: missing Debian packages: cmake libvterm-dev
setup: cannot install them: $1. As root, run:
  apt-get update
  apt-get install -y -q --no-install-recommends cmake libvterm-dev
setup: then run this again."
  [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; exit 1; }
  [ "$said" = "$wanted" ] || { printf 'said:\n%s\nnot:\n%s\n' "$said" "$wanted"; exit 1; }
}

expect "this user is not root and sudo is not installed"
# sudo that wants a password for everything, as for a user it does not know.
printf '#!/bin/sh\necho "sudo: a password is required" >&2\nexit 1\n' >"$fake/sudo"
chmod +x "$fake/sudo"
expect "sudo wants a password (or does not allow this user) and there is no terminal to ask on"
