#!/usr/bin/env bash
# Prints the bundled example checklist with today's date as the last run of
# its monthly entry, so that entry is never due in the demo.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sed "s/@TODAY@/$(date +%m-%d-%Y)/" "$here/examples/cadencer.cfg"
