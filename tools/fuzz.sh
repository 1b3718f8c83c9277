#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (CADENCER_FUZZ: clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz and runs
# each for the given number of seconds (30 by default). Each keeps its corpus
# in build-fuzz/corpus-NAME; an input that makes one fail, or run for more
# than 25 seconds (a hang), is written to build-fuzz/artifacts/ and the
# script fails. A find belongs in the tests of the code it broke, as a case
# of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
bash "$here/tools/setup.sh"
out="$here/build-fuzz"
bash "$here/tools/build.sh" build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DCADENCER_FUZZ=ON -DCADENCER_TESTS=OFF -DCADENCER_WERROR=ON
mkdir -p "$out/artifacts"
for source in "$here"/fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  corpus="$out/corpus-${target%_fuzz}"
  mkdir -p "$corpus"
  echo "== ${target%_fuzz}: $seconds s"
  status=0
  "$out/$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$corpus" \
    >"$out/$target.log" 2>&1 || status=$?
  grep -E "^(stat::number_of_executed_units|stat::new_units_added|Done|==.*ERROR|SUMMARY|artifact_prefix|Test unit written)" \
    "$out/$target.log" || true
  [ "$status" -eq 0 ] || { echo "fuzz: $target failed; its log is $out/$target.log" >&2; exit 1; }
done
