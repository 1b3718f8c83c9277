#!/usr/bin/env bash
# Runs the README's test command, `bash tools/test.sh`, on a fresh minimal
# Debian 12 root, so that a package the build or the tests need and
# tools/setup.sh does not install makes it fail, as it would for a newcomer.
#
# The root is built with mmdebstrap (variant minbase) from the apt sources of
# this machine, read from /etc/apt now. Its tarball, and the packages that
# setup.sh downloads into it, are kept in a cache folder between runs
# (CADENCER_FRESH_CACHE, by default in the temporary folder); the root
# itself is made anew every time and removed, with its mounts, on every way
# out. Needs root (mounting, chroot), or sudo.
#
# Usage: fresh-check.sh [COMMAND]   COMMAND, run from the tree's top inside
# the root, is `bash tools/test.sh` unless given (say, `bash tools/bench.sh`).
set -euo pipefail
command=${1:-bash tools/test.sh}
here=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo --preserve-env=CADENCER_FRESH_CACHE,TMPDIR bash "$0" "$@"
  fi
  echo "fresh-check: needs root (for mmdebstrap, mount and chroot); run it as root or install sudo" >&2
  exit 1
fi
for tool in mmdebstrap git tar; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "fresh-check: needs $tool (apt-get install mmdebstrap git tar)" >&2
    exit 1
  }
done

suite=bookworm
cache=${CADENCER_FRESH_CACHE:-${TMPDIR:-/tmp}/cadencer-fresh-cache}
mkdir -p "$cache/archives/partial"

# This machine's apt sources, as mmdebstrap takes them: each file is pasted
# into the new root's sources. Files apt itself would skip are skipped.
sources=()
[ -s /etc/apt/sources.list ] && grep -qE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list && sources+=(/etc/apt/sources.list)
for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$file" ] && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || { echo "fresh-check: no apt sources in /etc/apt" >&2; exit 1; }

# One tarball per set of sources, made again after a week so that the root
# keeps up with the archive.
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
bind "$cache/archives" "$root/var/cache/apt/archives" --bind

echo "== fresh-check: $command, in the fresh root"
chroot "$root" /usr/bin/env -i \
  HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  /bin/bash -c "cd /work/cadencer && $command" </dev/null &
# Waiting in `wait` lets a signal end the check at once, not after the tests.
wait $!
echo "== fresh-check: passed"
