#!/usr/bin/env bash
# Runs the sanitizer build's tests ROUNDS times (5 by default) on two
# processor cores only, with busy loops competing for those same cores, as
# on a small and busy CI machine: a test that waits on time instead of on
# what it can observe fails here. Fails on the first round with a failure.
#
# Usage: stress-check.sh [ROUNDS [LOADS]]   LOADS busy loops (3 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
loads=${2:-3}
command -v taskset >/dev/null 2>&1 || { echo "stress-check: needs taskset (util-linux)" >&2; exit 1; }
cores=0,1
if [ "$(nproc --all)" -lt 2 ]; then cores=0; fi

bash "$here/tools/setup.sh"
bash "$here/tools/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DCADENCER_SANITIZE=ON -DCADENCER_WERROR=ON

busy=()
stop_load() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${busy[@]}" 2>/dev/null || true
}
trap stop_load EXIT
for ((load = 0; load < loads; load++)); do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  busy+=($!)
done

cd "$here/build-asan"
for ((round = 1; round <= rounds; round++)); do
  echo "== stress-check: round $round of $rounds, on cores $cores beside $loads busy loops"
  start=$(date +%s)
  if ! taskset -c "$cores" ctest -j 2 --output-on-failure; then
    echo "stress-check: round $round failed" >&2
    exit 1
  fi
  echo "== stress-check: round $round passed in $(($(date +%s) - start)) s"
done
echo "== stress-check: all $rounds rounds passed"
