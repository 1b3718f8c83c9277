#!/usr/bin/env bash
# Sets up, builds and runs every test. With ASAN=1 builds with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh"
if [ "${ASAN:-0}" = 1 ]; then
  dir=build-asan
  bash "$here/tools/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug -DCADENCER_SANITIZE=ON
else
  dir=build
  bash "$here/tools/build.sh" "$dir"
fi
cd "$here/$dir"
ctest --output-on-failure -j "$(nproc)"
