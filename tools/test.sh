#!/usr/bin/env bash
# Sets up, builds and runs every test. With ASAN=1 builds with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan instead.
# Warnings are errors here, as in CI (never in a user's own build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh"
# Every include runs down the layers of ARCHITECTURE.md.
bash "$here/tools/check-layers.sh"
if [ "${ASAN:-0}" = 1 ]; then
  dir=build-asan
  bash "$here/tools/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug -DCADENCER_SANITIZE=ON -DCADENCER_WERROR=ON
else
  dir=build
  bash "$here/tools/build.sh" "$dir" -DCADENCER_WERROR=ON
fi
cd "$here/$dir"
ctest --output-on-failure -j "$(nproc)"
