#!/usr/bin/env bash
# Prints the bundled example checklist with today's date as the last run of
# its monthly entry, so that entry is never due in the demo. That entry is
# the second: its date is line 7 of the file.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sed "7s/^[0-9][0-9]-[0-9][0-9]-[0-9]\{4\}/$(date +%m-%d-%Y)/" "$here/examples/cadencer.cfg"
