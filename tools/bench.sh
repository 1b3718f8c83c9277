#!/usr/bin/env bash
# Measures the built programs, each figure beside what it is compared with,
# in interleaved rounds with the real clock (tests/bench/pty_bench.cpp says
# how): a command's output inside Cadencer, on a bare pseudo-terminal, in
# tmux and in GNU screen; a small job's output after a quiet spell; start-up
# and peak memory beside dialog; the welcome pause's processor time; Esc on
# a countdown; wake-ups while a command is silent; and, in a whole run
# where a Windows build is there, the wait from a key to its effect under
# Wine. Peers that are not installed are left out with a message. Takes a
# few minutes.
#
#   tools/bench.sh [figure...]     output, output10, output:KIND:MB, latency, startup,
#                                  memory, welcome, esc, wakeups (all but the output10 and
#                                  output:KIND:MB, and the Wine figure, when none is named)
#
# With BEFORE naming the build folder of an earlier version, its cadencer
# and listedit are measured in the same rounds as the "before" side.
# BENCH_ROUNDS=N takes N rounds (3 to 51) instead of 5, to settle a figure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$here" -B "$here/build" >/dev/null
cmake --build "$here/build" -j4 --target cadencer listedit pty_bench >/dev/null
export CADENCER_BINARY="$here/build/cadencer" LISTEDIT_BINARY="$here/build/listedit"
export BENCH_BINARY="$here/build/tests/pty_bench"
if [ -n "${BEFORE:-}" ]; then
  export CADENCER_BEFORE="$BEFORE/cadencer" LISTEDIT_BEFORE="$BEFORE/listedit"
fi
echo "measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$BENCH_BINARY" "$@"
[ $# -eq 0 ] || exit 0

# Keys under Wine, where a Windows build is there (tools/build-windows.sh):
# the longest wait from a key typed at a random moment of a countdown or a
# disk prompt to its effect on the screen, beside the 200 ms a key may take.
windows=$here/build-windows/cadencer.exe
keeper=$here/build-windows/desktop_keeper.exe
wine=${CADENCER_WINE:-/usr/lib/wine/wine64}
if [ -f "$windows" ] && [ -f "$keeper" ] && [ -x "$wine" ]; then
  prefix=$(mktemp -d /tmp/cadencer-bench-wine.XXXXXX)
  trap 'bash "$here/tools/wine-prefix.sh" remove "$prefix"; cmake -S "$here" -B "$here/build" -DCADENCER_WINDOWS_BINARY= >/dev/null' EXIT
  CADENCER_WINE=$wine bash "$here/tools/wine-prefix.sh" create "$prefix" "$keeper"
  cmake -S "$here" -B "$here/build" -DCADENCER_WINDOWS_BINARY="$windows" >/dev/null
  cmake --build "$here/build" -j 4 --target windows_program_tests >/dev/null
  WINEPREFIX=$prefix CADENCER_WINE=$wine CADENCER_WINDOWS_BINARY=$windows \
    "$here/build/tests/windows_program_tests" --gtest_filter='*KeysAtRandomMoments*' |
    awk '/^\[ RUN/ { name = ($0 ~ /\/1$/) ? "tmux" : "pseudo-terminal" }
         /^key latencies in ms:/ { longest = 0; for (i = 5; i <= NF; ++i) if ($i + 0 > longest) longest = $i + 0
           printf "keys under Wine, %s: longest wait %d ms beside 200 ms, ratio %.2f\n", name, longest, longest / 200 }'
fi
