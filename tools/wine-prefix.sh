#!/usr/bin/env bash
# Makes or removes the Wine prefix that one run of the Windows tests uses:
#   wine-prefix.sh create DIR KEEPER
#                               a fresh prefix in DIR, its wineserver kept running,
#                               with drives a: and q: in folders of its own and
#                               the desktop held open by KEEPER (desktop_keeper.exe)
#   wine-prefix.sh remove DIR   stops that wineserver and deletes DIR
set -euo pipefail
action=$1
prefix=$2
wine=${CADENCER_WINE:-/usr/lib/wine/wine64}
wineserver=${CADENCER_WINESERVER:-$(dirname "$wine")/wineserver}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
create)
  keeper=${3:-}
  [ -f "$keeper" ] || { echo "wine-prefix.sh: no desktop keeper at '$keeper'" >&2; exit 2; }
  [ -d "$prefix" ] && { "$wineserver" -k 2>/dev/null || true; rm -rf "$prefix"; }
  mkdir -p "$prefix"
  # A server that stays up spares every test the start of a new one.
  "$wineserver" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot -i </dev/null >/dev/null 2>&1
  # Drives of the tests' own: a: stands for a floppy disk, q: for a second disk.
  for drive in a q; do
    mkdir -p "$prefix/drive_$drive"
    ln -sfn "../drive_$drive" "$prefix/dosdevices/$drive:"
  done
  # The desktop stays open until the server ends: no test meets its start.
  "$wine" "$keeper" </dev/null >"$prefix/desktop-keeper.out" 2>/dev/null &
  for _ in $(seq 600); do
    grep -q '^desktop ready' "$prefix/desktop-keeper.out" && exit 0
    kill -0 $! 2>/dev/null || break
    sleep 0.1
  done
  echo "wine-prefix.sh: Wine's desktop did not open" >&2
  exit 1
  ;;
remove)
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
  ;;
*)
  echo "usage: wine-prefix.sh create DIR KEEPER | remove DIR" >&2
  exit 2
  ;;
esac
