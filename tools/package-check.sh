#!/usr/bin/env bash
# Builds the Debian package from debian/ twice, from two different paths and
# the second time with DEB_BUILD_OPTIONS=nocheck, and fails unless every
# .deb of the two builds is the same byte for byte. Both builds take
# dpkg-buildflags' flags with warnings as errors (-Werror appended), so a
# warning that only Debian's flags bring out (_FORTIFY_SOURCE's, say) fails
# here; the first runs every test but the developers' own, and fails where
# one is skipped as root. Then it checks the package: lintian --pedantic on
# it and on the source package,
# what it holds (the README and the example checklist among it), the
# hardening of its programs; installs it, runs its smoke test
# (debian/tests/smoke) against the installed programs, and removes it as the
# README says. Installing needs root, or sudo that asks no password.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh" --package

work=$(mktemp -d "${TMPDIR:-/tmp}/cadencer-package.XXXXXX")
# The build's tests start the program as an ordinary user too.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package-check: $*" >&2
  exit 1
}

# The tree as it stands (tracked files, with changes not yet committed), or
# all of it but the build folders where it is no git checkout.
copy_tree() {  # copy_tree TARGET
  mkdir -p "$1"
  if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    local tree
    tree=$(git -C "$here" stash create 2>/dev/null || true)
    git -C "$here" archive --format=tar "${tree:-HEAD}" | tar -C "$1" -xf -
  else
    tar -C "$here" --exclude='./build*' --exclude='./obj-*' --exclude=./debian/cadencer -cf - . | tar -C "$1" -xf -
  fi
}

build() {  # build FOLDER [VARIABLE=VALUE...]: the .debs land beside FOLDER
  local folder=$1
  shift
  copy_tree "$folder"
  echo "== package-check: dpkg-buildpackage -us -uc -b in $folder${*:+ with $*}"
  (cd "$folder" && env "$@" dpkg-buildpackage -us -uc -b >"$folder.log" 2>&1) ||
    { tail -n 60 "$folder.log"; fail "the build in $folder failed; its log was $folder.log"; }
}
version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
jobs=parallel=$(nproc)
build "$work/one/cadencer" DEB_BUILD_OPTIONS="$jobs" DEB_CXXFLAGS_APPEND=-Werror
build "$work/a/second/path/cadencer-$version" DEB_BUILD_OPTIONS="$jobs nocheck" DEB_CXXFLAGS_APPEND=-Werror
grep -q "tests passed" "$work/one/cadencer.log" || fail "the first build ran no tests"
if grep -q "tests passed" "$work/a/second/path/cadencer-$version.log"; then fail "nocheck ran the tests"; fi
grep -qE -- ' -Werror .* -D_FORTIFY_SOURCE=' "$work/one/cadencer.log" ||
  fail "the first build did not compile with dpkg-buildflags' flags and -Werror"
# tmux, GNU screen and the locale are build dependencies: as root nothing
# is left out (an ordinary user's build skips what needs another user).
skipped=$(grep -E '\*\*\*Skipped|\(Skipped\)' "$work/one/cadencer.log" || true)
if [ -n "$skipped" ]; then
  echo "$skipped"
  [ "$(id -u)" -ne 0 ] || fail "the package's build skipped the tests above"
fi

first=$(cd "$work/one" && ls ./*.deb)
second=$(cd "$work/a/second/path" && ls ./*.deb)
[ "$first" = "$second" ] || fail "the builds made different packages: $first / $second"
for deb in $first; do
  cmp "$work/one/$deb" "$work/a/second/path/$deb" || {
    diff <(dpkg-deb -c "$work/one/$deb") <(dpkg-deb -c "$work/a/second/path/$deb") || true
    fail "$deb differs between the two builds"
  }
done
echo "== package-check: the two builds are the same: $(echo $first)"

deb=$(ls "$work"/one/cadencer_*.deb)
echo "== package-check: lintian --pedantic"
lintian --pedantic --fail-on error,warning,pedantic "$work"/one/cadencer_*.changes ||
  fail "lintian found the above"
# The source package too, from a copy of the tree with no build in it.
# Debian 12's lintian knows the policy only up to 4.6.2, older than the
# current stable release's that debian/control follows.
copy_tree "$work/source/cadencer"
(cd "$work/source/cadencer" && dpkg-source -b . >"$work/source.log" 2>&1) || { cat "$work/source.log"; fail "dpkg-source -b failed"; }
suppress=()
[ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != bookworm ] || suppress=(--suppress-tags newer-standards-version)
echo "== package-check: lintian --pedantic on the source package${suppress[*]:+ (${suppress[*]})}"
lintian --pedantic --fail-on error,warning,pedantic "${suppress[@]}" "$work"/source/cadencer_*.dsc ||
  fail "lintian found the above in the source package"

listing=$(dpkg-deb -c "$deb")
docs=usr/share/doc/cadencer
for file in usr/bin/cadencer usr/bin/listedit usr/share/man/man1/cadencer.1.gz usr/share/man/man1/listedit.1.gz \
  $docs/copyright $docs/changelog.gz $docs/README.md.gz $docs/examples/cadencer.cfg; do
  grep -q "\./$file\$" <<<"$listing" || { echo "$listing"; fail "no $file in the package"; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libvterm0' <<<"$depends" || fail "Depends: $depends names no libvterm0"

# Hardening, as dpkg-buildflags asked for it: position-independent, bound
# at start with a read-only relocation table, stack protector, checked
# string and memory calls.
dpkg-deb -x "$deb" "$work/unpacked"
# What a user of the package reads: the README and the example checklist
# as they are in the tree, and the changelog's newest entry this version's.
zcat "$work/unpacked/$docs/README.md.gz" | cmp - "$here/README.md" || fail "$docs/README.md.gz is not the README"
cmp "$work/unpacked/$docs/examples/cadencer.cfg" "$here/examples/cadencer.cfg" ||
  fail "$docs/examples/cadencer.cfg is not examples/cadencer.cfg"
zcat "$work/unpacked/$docs/changelog.gz" | head -n 1 | grep -qF "cadencer ($version)" ||
  fail "$docs/changelog.gz does not begin with $version"
zcat "$work/unpacked/usr/share/man/man1/cadencer.1.gz" | grep -qF "/$docs/examples/cadencer.cfg" ||
  fail "cadencer(1) does not name $docs/examples/cadencer.cfg"
for program in cadencer listedit; do
  binary="$work/unpacked/usr/bin/$program"
  file "$binary" | grep -q ', stripped' || fail "$(file "$binary"): not stripped"
  header=$(readelf -h -l -d "$binary")
  grep -q 'Type:.*DYN' <<<"$header" || fail "$program is not position-independent"
  grep -q 'GNU_RELRO' <<<"$header" || fail "$program has no read-only relocations"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$header" || fail "$program is not bound at start"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "$program calls no checked string or memory function"
done

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  fail "installing the package needs root, or sudo that asks no password"
fi
was_installed=$(dpkg-query -W -f='${Status}' cadencer 2>/dev/null || true)
echo "== package-check: installing $(basename "$deb")"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "the package did not install"; }
echo "== package-check: debian/tests/smoke"
mkdir "$work/smoke"
AUTOPKGTEST_TMP="$work/smoke" sh "$here/debian/tests/smoke" </dev/null
# The package's version is the program's.
[ "$(cadencer --version)" = "cadencer $version" ] || fail "cadencer --version says $(cadencer --version), the package $version"
if [ "$was_installed" != "install ok installed" ]; then
  echo "== package-check: apt remove cadencer"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q cadencer >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log"; fail "the package did not remove"; }
  for file in /usr/bin/cadencer /usr/bin/listedit /usr/share/man/man1/cadencer.1.gz; do
    [ ! -e "$file" ] || fail "$file is still there after apt remove"
  done
fi
echo "== package-check: passed"
