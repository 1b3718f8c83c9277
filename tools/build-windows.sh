#!/usr/bin/env bash
# Cross-compiles cadencer.exe for 64-bit Windows into the folder given
# (build-windows by default); further arguments go to cmake's configure step.
# `ctest` in that folder runs the Windows tests under Wine, `cpack -G ZIP`
# packs cadencer.exe with the README and an example checklist.
# Installs what the cross build needs first (tools/setup.sh --windows-build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --windows-build
dir=${1:-build-windows}
shift || true
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
