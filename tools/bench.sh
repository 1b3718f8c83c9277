#!/usr/bin/env bash
# Measures the welcome pause's processor time and terminal output, the time
# from Esc to the termination message, a command's 1 MB of output inside
# Cadencer against a plain terminal, and the wake-ups while a command is
# silent inside Cadencer against tmux.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh" build
export CADENCER_BINARY="$here/build/cadencer"
for what in welcome esc output wakeups; do "$here/build/tests/pty_bench" "$what"; done
