#!/usr/bin/env bash
# Installs what building Cadencer needs (not the test tools), builds it
# alone, and runs it on the bundled example checklist in a fresh demo
# folder, so the example's dates never change. When the run ends it says
# where the folder is and how to run Cadencer there again. It builds in
# build-demo, without the tests, so that tools/test.sh's build keeps them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh" --build-only
bash "$here/tools/build.sh" build-demo -DCADENCER_TESTS=OFF -DCADENCER_WERROR=OFF --target cadencer
demo=$(mktemp -d "${TMPDIR:-/tmp}/cadencer-demo.XXXXXX")
bash "$here/tools/example_checklist.sh" > "$demo/cadencer.cfg"
status=0
(cd "$demo" && "$here/build-demo/cadencer") || status=$?
printf '\nDemo folder: %s\nTo run Cadencer there again:  cd %q && %q\n' "$demo" "$demo" "$here/build-demo/cadencer"
exit "$status"
