#!/usr/bin/env bash
# Installs the Debian packages that building, testing, the demo and the
# benchmarks use, where any is missing. apt-get runs as root, or through
# sudo for an ordinary user; without either it says what to install.
# With --windows it also installs the cross compiler and Wine that
# tools/test-windows.sh needs.
set -euo pipefail

packages=(
  build-essential cmake pkg-config libvterm-dev libgtest-dev  # the build
  clang libclang-rt-dev                                       # the fuzzers, the sanitizer build
  faketime                                                    # fixed dates in the end-to-end tests
  groff-base mandoc man-db                                    # the man page's checks
  dpkg-dev file lintian                                       # the Debian package and its checks
  bc                                                          # the benchmarks' arithmetic
  tmux screen locales                                         # real terminals and an 8-bit locale in the tests
  dialog                                                      # the benchmarks' comparisons
)
if [ "${1:-}" = --windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64)               # cadencer.exe and its tests under Wine
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: missing Debian packages; as root run: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
