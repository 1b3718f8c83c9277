#!/usr/bin/env bash
# Sets up, builds, and runs Cadencer on the bundled example checklist in a
# fresh demo folder, so the example's dates never change.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh" build
demo=$(mktemp -d "${TMPDIR:-/tmp}/cadencer-demo.XXXXXX")
bash "$here/tools/example_checklist.sh" > "$demo/cadencer.cfg"
echo "Demo folder: $demo"
cd "$demo"
exec "$here/build/cadencer"
