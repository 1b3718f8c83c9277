#!/usr/bin/env bash
# Configures and builds into the folder given (build by default). Further
# arguments go to cmake's build step when they are a --target, else to its
# configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
configure=()
targets=()
while [ $# -gt 0 ]; do
  case $1 in
  --target) targets+=(--target "$2"); shift 2 ;;
  *) configure+=("$1"); shift ;;
  esac
done
cmake -S . -B "$dir" "${configure[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
