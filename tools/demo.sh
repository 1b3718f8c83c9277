#!/usr/bin/env bash
# Sets up, builds Cadencer alone (not the tests), and runs it on the bundled
# example checklist in a fresh demo folder, so the example's dates never
# change. When the run ends it says where the folder is and how to run
# Cadencer there again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh" build --target cadencer
demo=$(mktemp -d "${TMPDIR:-/tmp}/cadencer-demo.XXXXXX")
bash "$here/tools/example_checklist.sh" > "$demo/cadencer.cfg"
status=0
(cd "$demo" && "$here/build/cadencer") || status=$?
printf '\nDemo folder: %s\nTo run Cadencer there again:  cd %q && %q\n' "$demo" "$demo" "$here/build/cadencer"
exit "$status"
