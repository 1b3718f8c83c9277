#!/usr/bin/env bash
# Cross-compiles cadencer.exe and its tests, runs them under Wine, then runs
# cadencer.exe under Wine on a pseudo-terminal from the Linux test build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh" --windows
bash "$here/tools/build-windows.sh" build-windows -DCADENCER_WERROR=ON
(cd "$here/build-windows" && ctest --output-on-failure -j "${JOBS:-$(nproc)}")
# The Linux build takes the Windows tests for this run only, so that
# tools/test.sh afterwards runs what it always runs.
trap 'cmake -S "$here" -B "$here/build" -DCADENCER_WINDOWS_BINARY= >/dev/null' EXIT
cmake -S "$here" -B "$here/build" -DCADENCER_WINDOWS_BINARY="$here/build-windows/cadencer.exe" >/dev/null
cmake --build "$here/build" -j "${JOBS:-$(nproc)}" --target windows_program_tests
(cd "$here/build" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" -L windows)
