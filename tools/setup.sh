#!/usr/bin/env bash
# Installs the Debian packages that the project's scripts use, where any is
# missing. Each script the README names asks for its own group:
#   setup.sh                 all but Windows: building, the tests, the fuzzers,
#                            the benchmarks, the Debian package (tools/test.sh)
#   setup.sh --build-only    building and running the program (tools/demo.sh)
#   setup.sh --package       building the Debian package and checking it
#                            (tools/package-check.sh)
#   setup.sh --windows-build cross-compiling cadencer.exe, its tests and the
#                            zip (tools/build-windows.sh)
#   setup.sh --windows       all, and Wine, which tools/test-windows.sh needs
# apt-get runs as root, or through sudo for a user sudo lets run it. Where
# neither can be, it prints the lines for root to run, says why, and fails.
set -euo pipefail

# One group a line; the first is what building the program needs.
build=(
  build-essential cmake pkg-config libvterm-dev               # the program and listedit
  libncurses-dev                                              # terminfo (libtinfo)
)
package=(
  dpkg-dev lintian file faketime                              # the Debian package's checks and smoke test
)
# and the package's build dependencies, read from debian/control (the
# first of alternatives; debhelper for debhelper-compat), so the two never
# differ.
with_build_depends() {
  local control
  control=$(cd "$(dirname "$0")/.." && pwd)/debian/control
  mapfile -t -O ${#package[@]} package < <(sed -n '/^Build-Depends:/,/^[^ ]/{/^ /p}' "$control" |
    sed -E 's/^ *([a-z0-9.+-]+).*/\1/; s/^debhelper-compat$/debhelper/')
}
packages=(
  libgtest-dev                                                # the tests
  clang libclang-rt-dev                                       # the fuzzers, the sanitizer build
  faketime                                                    # fixed dates in the end-to-end tests
  groff-base mandoc man-db                                    # the man page's checks
  bc                                                          # the benchmarks' arithmetic
  tmux screen locales                                         # real terminals and an 8-bit locale in the tests
  dialog                                                      # the benchmarks' comparisons
  python3                                                     # a JSON parser for listedit's --json in the tests
)
windows_build=(
  build-essential cmake                                       # make, and cmake with cpack
  g++-mingw-w64-x86-64-posix                                  # cadencer.exe and listedit.exe, their resources
  libgtest-dev                                                # GoogleTest's source, for the Windows tests
)
windows=(
  wine64                                                      # the Windows build's tests under Wine
  python3-pefile                                              # the version resource read back from the .exe
)
case ${1:-} in --package | --windows | '') with_build_depends ;; esac
case ${1:-} in
--build-only) wanted=("${build[@]}") ;;
--package) wanted=("${build[@]}" "${package[@]}") ;;
--windows-build) wanted=("${windows_build[@]}") ;;
--windows) wanted=("${build[@]}" "${package[@]}" "${packages[@]}" "${windows_build[@]}" "${windows[@]}") ;;
'') wanted=("${build[@]}" "${package[@]}" "${packages[@]}") ;;
*)
  echo "usage: setup.sh [--build-only | --package | --windows-build | --windows]" >&2
  exit 2
  ;;
esac

missing=()
for name in "${wanted[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null)" = "install ok installed" ] && continue
  case " ${missing[*]} " in *" $name "*) ;; *) missing+=("$name") ;; esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

# What root runs, printed as it would be typed when this user cannot run it.
install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
for_root() {
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: cannot install them: $1. As root, run:" >&2
  echo "  apt-get update" >&2
  echo "  ${install[*]}" >&2
  echo "setup: then run this again." >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
  echo "setup: installing ${missing[*]}" >&2
elif ! command -v sudo >/dev/null 2>&1; then
  for_root "this user is not root and sudo is not installed"
elif sudo -n true 2>/dev/null; then
  sudo=(sudo)
  echo "setup: installing with sudo: ${missing[*]}" >&2
elif [ -t 0 ]; then
  sudo=(sudo)
  echo "setup: sudo may ask for your password, to install: ${missing[*]}" >&2
  sudo -v || for_root "sudo did not let this user run apt-get"
else
  for_root "sudo wants a password (or does not allow this user) and there is no terminal to ask on"
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}"
