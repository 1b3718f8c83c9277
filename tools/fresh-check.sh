#!/usr/bin/env bash
# Runs a command of the README (`bash tools/test.sh` unless told) on a fresh
# minimal Debian root of the release given, so that a package it needs and
# its group of tools/setup.sh does not install makes it fail, as it would
# for a newcomer on that release.
#
# The root is built with mmdebstrap (variant minbase) from this machine's
# Debian apt sources, read from /etc/apt now, with the release's name in
# place of this machine's own (so a mirror or proxy set here is used for
# every release); other archives are left out. Its tarball, and the packages
# that setup.sh downloads into it, are kept in a cache folder between runs
# (CADENCER_FRESH_CACHE, by default in the temporary folder); the root
# itself is made anew every time and removed, with its mounts, on every way
# out. Two checks of one release at the same time need a cache each: apt in
# both roots locks the one folder of downloaded packages. Needs root
# (mounting, chroot), or sudo; installs mmdebstrap when it is missing.
#
# Usage: fresh-check.sh [RELEASE [COMMAND]]   RELEASE is bookworm (Debian 12,
# the default) or trixie (Debian 13); COMMAND, run from the tree's top inside
# the root, is `bash tools/test.sh` unless given (say, `bash tools/bench.sh`).
set -euo pipefail
suite=${1:-bookworm}
command=${2:-bash tools/test.sh}
here=$(cd "$(dirname "$0")/.." && pwd)
case $suite in
bookworm | trixie) ;;
*) echo "fresh-check: the release is bookworm or trixie, not '$suite'" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo --preserve-env=CADENCER_FRESH_CACHE,TMPDIR bash "$0" "$@"
  fi
  echo "fresh-check: needs root (for mmdebstrap, mount and chroot); run it as root or install sudo" >&2
  exit 1
fi
missing=()
for tool in mmdebstrap git tar; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== fresh-check: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cache=${CADENCER_FRESH_CACHE:-${TMPDIR:-/tmp}/cadencer-fresh-cache}
mkdir -p "$cache/archives-$suite/partial"
work=$(mktemp -d "${TMPDIR:-/tmp}/cadencer-fresh-sources.XXXXXX")
trap 'rm -rf "$work"' EXIT

# This machine's Debian sources, as mmdebstrap takes them: each file is
# pasted into the new root's sources, with this machine's release name
# (also in bookworm-updates, bookworm-security) replaced by the one asked
# for. Files apt itself would skip are skipped, and so are archives other
# than Debian's, which need not carry the other release.
native=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$native" ] || { echo "fresh-check: /etc/os-release names no release" >&2; exit 1; }
sources=()
index=0
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$file" ] || continue
  grep -qE '^[[:space:]]*(deb[[:space:]]|Types:)' "$file" || continue
  grep -qE "debian\.org|/debian(-security)?/?([[:space:]]|$)" "$file" || continue
  index=$((index + 1))
  copy="$work/$index-${file##*/}"
  sed -E "s/\b$native\b/$suite/g" "$file" > "$copy"
  sources+=("$copy")
done
[ ${#sources[@]} -gt 0 ] || { echo "fresh-check: no Debian apt sources in /etc/apt" >&2; exit 1; }

# One tarball per release and set of sources, made again after a week so
# that the root keeps up with the archive.
key=$(cat "${sources[@]}" | sha256sum | cut -c1-16)
tarball="$cache/$suite-minbase-$key.tar"
if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
  echo "== fresh-check: building a minimal $suite root"
  rm -f "$cache"/"$suite"-minbase-*.tar
  mmdebstrap --quiet --variant=minbase \
    --aptopt='Acquire::Check-Valid-Until "false"' \
    --aptopt='Acquire::Languages "none"' \
    --format=tar "$suite" "$tarball.partial" "${sources[@]}"
  mv "$tarball.partial" "$tarball"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/cadencer-fresh.XXXXXX")
mounts=()
# Whatever still runs inside the root (a build, a test) when the check ends.
stop_processes_in_root() {
  local process
  for process in /proc/[0-9]*; do
    case $(readlink "$process/root" 2>/dev/null) in
    "$root" | "$root"/*) kill -s "$1" "${process#/proc/}" 2>/dev/null || true ;;
    esac
  done
}
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  stop_processes_in_root TERM
  sleep 1
  stop_processes_in_root KILL
  # Innermost first; a busy mount is detached lazily so the root can go.
  for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
    umount -R "${mounts[index]}" 2>/dev/null || umount -R -l "${mounts[index]}" 2>/dev/null || true
  done
  rm -rf "$work"
  if findmnt -R -n -o TARGET "$root" >/dev/null 2>&1; then
    echo "fresh-check: $root is still mounted; left in place" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

tar -C "$root" -xf "$tarball"
# Name lookup of the package archive, as on this machine.
cp /etc/hosts "$root/etc/hosts"
[ -e /etc/resolv.conf ] && cp -L /etc/resolv.conf "$root/etc/resolv.conf"
cat > "$root/etc/apt/apt.conf.d/90fresh-check" <<'EOF'
Acquire::Check-Valid-Until "false";
Acquire::Languages "none";
EOF

# The checked-out tree, with changes to tracked files not yet committed.
mkdir -p "$root/work/cadencer"
tree=$(git -C "$here" stash create 2>/dev/null || true)
git -C "$here" archive --format=tar "${tree:-HEAD}" | tar -C "$root/work/cadencer" -xf -

bind() {  # bind SOURCE TARGET [mount options...]
  local source=$1 target=$2
  shift 2
  mkdir -p "$target"
  mount "$@" "$source" "$target"
  mounts+=("$target")
}
bind proc "$root/proc" -t proc
bind /sys "$root/sys" --rbind
mount --make-rslave "$root/sys"
bind /dev "$root/dev" --rbind
mount --make-rslave "$root/dev"
# Its own /dev/shm, empty as on a fresh machine: what the tests there leave
# (libfaketime's semaphores, say) stays out of this machine's, and the other
# way round.
bind tmpfs "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev
bind "$cache/archives-$suite" "$root/var/cache/apt/archives" --bind

echo "== fresh-check: $command, in a fresh $suite root"
chroot "$root" /usr/bin/env -i \
  HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  /bin/bash -c "cd /work/cadencer && $command" </dev/null &
# Waiting in `wait` lets a signal end the check at once, not after the tests.
wait $!
echo "== fresh-check: passed on $suite"
