#!/usr/bin/env bash
# Runs the README's first command, `bash tools/demo.sh`, as a newcomer's
# terminal would: on a pseudo-terminal of 80x25, with no key pressed, to its
# end. Fails unless the demo installed and built what it needed itself, the
# run showed the welcome and the due job's notice, and the demo folder's
# checklist came back with the weekly job stamped with today's date, the
# monthly one as the demo wrote it and the dateless one untouched, with the
# weekly job's run in cadencer.log. CI runs it first on each fresh root,
# where only what the demo installs is there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/cadencer-demo-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "demo-check: $*" >&2
  echo "demo-check: what the demo printed (escape sequences left out):" >&2
  sed -E 's/\x1b\[[0-9;?>=]*[A-Za-z]//g; s/\x1b[()][0-9A-Za-z]//g; s/\x1b[=>]//g' "$work/screen.txt" | tr -d '\r' | grep -v '^[[:space:]]*$' | tail -n 40 >&2
  exit 1
}

today=$(date +%m-%d-%Y)
status=0
TERM=xterm timeout 900 script -q -e -c "stty cols 80 rows 25; exec bash '$here/tools/demo.sh'" /dev/null \
  </dev/null >"$work/screen.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "tools/demo.sh exited $status"
grep -q 'Cadencer v.2.0' "$work/screen.txt" || fail "no welcome screen"
grep -q 'Weekly: a look at the disks' "$work/screen.txt" || fail "no notice of the weekly job"
folder=$(tr -d '\r' <"$work/screen.txt" | sed -n 's/^Demo folder: //p' | tail -n 1)
[ -n "$folder" ] && [ -f "$folder/cadencer.cfg" ] || fail "the demo named no folder with a checklist"
trap 'rm -rf "$work" "$folder"' EXIT
dates=$(sed -n '1p;7p;13p' "$folder/cadencer.cfg" | tr -d '\r' | sed 's/ *$//' | paste -sd/)
[ "$dates" = "$today/$today/" ] || fail "the checklist's dates are $dates, not $today/$today/ (none)"
grep -q 'df -h' "$folder/cadencer.log" 2>/dev/null || fail "cadencer.log has no record of the weekly job"
echo "demo-check: the demo ran to its end and stamped the weekly job with $today"
