#!/usr/bin/env bash
# Measures, each beside what it is compared with in the same run: the
# welcome pause's processor time and terminal output (dialog's pause), the
# time from Esc to the termination message, a command's output inside
# Cadencer (tmux, GNU screen, a plain terminal), the wake-ups while a
# command is silent (tmux), and the time to the first bytes and the peak
# memory at start (dialog).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh" build
export CADENCER_BINARY="$here/build/cadencer"
for what in welcome esc output wakeups startup; do "$here/build/tests/pty_bench" "$what"; done
