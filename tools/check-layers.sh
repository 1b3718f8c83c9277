#!/usr/bin/env bash
# Checks that every folder of src/ includes only folders on layers below its
# own, as the picture of the layers in ARCHITECTURE.md gives them: a line
# there that starts with a number names the folders of that layer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
declare -A layer
while read -r number folders; do
  for folder in $folders; do
    [ -d "$here/src/$folder" ] || break
    layer[$folder]=$number
  done
done < <(sed -n '/^```layers$/,/^```$/p' "$here/ARCHITECTURE.md" | grep -E '^ *[0-9]+ ')

status=0
for dir in "$here"/src/*/; do
  folder=$(basename "$dir")
  if [ -z "${layer[$folder]:-}" ]; then
    echo "src/$folder/ is on no layer of ARCHITECTURE.md"
    status=1
    continue
  fi
  while IFS=: read -r file line included; do
    if [ "$included" != "$folder" ] && [ "${layer[$included]:-99}" -ge "${layer[$folder]}" ]; then
      echo "${file#"$here"/}:$line includes $included/, which is not below $folder/"
      status=1
    fi
  done < <(grep -rnoE '^#include "[a-z_]+/' "$dir" | sed -E 's/#include "([a-z_]+)\/$/\1/')
done
exit $status
