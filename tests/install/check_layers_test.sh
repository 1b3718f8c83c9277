#!/usr/bin/env bash
# tools/check-layers.sh on a copy of the tree: it passes on the tree as it
# is, and each way of breaking the layers planted in the copy makes it fail
# and name the place.
# Usage: check_layers_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools"
  cp -r "$source/src" "$source/ARCHITECTURE.md" "$work/tree/"
  cp "$source/tools/check-layers.sh" "$work/tree/tools/"
}
check() {  # check: runs the check on the copy; its output in $said, its status in $status
  status=0
  said=$(bash "$work/tree/tools/check-layers.sh" 2>&1) || status=$?
}

fresh_copy
check
[ "$status" -eq 0 ] || { printf 'the tree as it is fails:\n%s\n' "$said"; exit 1; }

# One case a line: the file, the line planted after its first line, and
# what the check must say about it.
failures=0
while IFS='|' read -r file planted expected; do
  fresh_copy
  printf '%s\n' "$planted" | sed -i "1r /dev/stdin" "$work/tree/$file"
  check
  if [ "$status" -ne 1 ] || ! grep -qF -- "$expected" <<<"$said"; then
    printf 'planted %s in %s: status %s, said:\n%s\nnot: %s\n' "$planted" "$file" "$status" "$said" "$expected"
    failures=$((failures + 1))
  fi
done <<'CASES'
src/console/screen.cpp|#include "driver/run.h"|src/console/screen.cpp:2 includes driver/, which is not below console/
src/console/screen.cpp|  #include "driver/run.h"|src/console/screen.cpp:2 includes driver/, which is not below console/
src/console/screen.cpp|#  include "driver/run.h"|src/console/screen.cpp:2 includes driver/, which is not below console/
src/console/screen.cpp|#include <driver/run.h>|src/console/screen.cpp:2 includes driver/, which is not below console/
src/console/screen.cpp|#include "../driver/run.h"|src/console/screen.cpp:2 includes ../driver/run.h, which climbs out of console/
src/calendar/day_number.cpp|#include "runlog/run_log.h"|src/calendar/day_number.cpp:2 includes runlog/, which is not below calendar/
src/text/utf8.cpp|#include "support/sim_host.h"|src/text/utf8.cpp:2 includes support/, which is on no layer
src/checklist/entry_io.cpp|#include <unistd.h>|src/checklist/entry_io.cpp:2 includes <unistd.h>, a platform or library header, below the seams
src/listedit/editor.cpp|  #include <windows.h>|src/listedit/editor.cpp:2 includes <windows.h>, a platform or library header, below the seams
src/text/utf8.cpp|#include <sys/stat.h>|src/text/utf8.cpp:2 includes <sys/stat.h>, a platform or library header, below the seams
src/driver/run.cpp|#include <vterm.h>|src/driver/run.cpp:2 includes <vterm.h>, a platform or library header, below the seams
src/CMakeLists.txt|target_link_libraries(cadencer_console PUBLIC cadencer_driver)|src/CMakeLists.txt: cadencer_console (console/) links cadencer_driver (driver/), which is not below console/
src/CMakeLists.txt|target_link_libraries(cadencer_files PUBLIC cadencer_text cadencer_runlog)  # the run's log|src/CMakeLists.txt: cadencer_files (files/) links cadencer_runlog (runlog/), which is not below files/
src/CMakeLists.txt|target_link_libraries(cadencer_calendar PRIVATE cadencer_runlog)|src/CMakeLists.txt: cadencer_calendar (calendar/) links cadencer_runlog (runlog/), which is not below calendar/
src/listedit/CMakeLists.txt|target_link_libraries(cadencer_listedit PUBLIC cadencer_terminal)|src/listedit/CMakeLists.txt: cadencer_listedit (listedit/) links cadencer_terminal (terminal/), which is not below listedit/
CASES
[ "$failures" -eq 0 ] || exit 1

# A call spread over lines, as most of src/CMakeLists.txt's are.
fresh_copy
printf 'target_link_libraries(cadencer_text\n  PUBLIC\n  cadencer_console)\n' >>"$work/tree/src/CMakeLists.txt"
check
grep -qF 'cadencer_text (text/) links cadencer_console (console/), which is not below text/' <<<"$said" ||
  { printf 'a call over three lines: status %s, said:\n%s\n' "$status" "$said"; exit 1; }

# The platform's headers stay allowed where they belong.
fresh_copy
printf '#include <sys/stat.h>\n' | sed -i "1r /dev/stdin" "$work/tree/src/posix/system_errors.cpp"
check
[ "$status" -eq 0 ] || { printf 'a platform header in src/posix/ fails:\n%s\n' "$said"; exit 1; }
