#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for the given number of seconds (30 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
bash "$here/tools/setup.sh"
out="$here/build-fuzz"
mkdir -p "$out"
sources=(
  src/checklist/field_reader.cpp src/checklist/number_value.cpp src/checklist/checklist_entry.cpp
  src/checklist/entry_io.cpp src/checklist/field_writer.cpp src/calendar/day_number.cpp
  src/console/console.cpp src/console/esc_trap.cpp src/console/glyphs.cpp src/console/number_text.cpp
  src/console/screen.cpp src/console/command_line.cpp src/files/text_file.cpp src/posix/posix_file_calls.cpp
  src/posix/system_errors.cpp src/terminal/key_decoder.cpp
  src/launcher/home_directory.cpp src/listedit/file_check.cpp src/listedit/field_rules.cpp
)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I "$here/src")
for target in field_reader number_value day_number entry_round_trip key_decoder file_check; do
  (cd "$here" && clang++ "${flags[@]}" "fuzz/${target}_fuzz.cpp" "${sources[@]}" -o "$out/${target}_fuzz")
done
for target in field_reader number_value day_number entry_round_trip key_decoder file_check; do
  corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s"
  "$out/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 |
    grep -E "^(stat::number_of_executed_units|stat::new_units_added|Done|==.*ERROR|SUMMARY)" || true
  test "${PIPESTATUS[0]}" -eq 0
done
