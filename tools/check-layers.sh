#!/usr/bin/env bash
# Checks the layers of src/ as the picture in ARCHITECTURE.md gives them (a
# line there that starts with a number names the folders of that layer; the
# line of the seams parts the platform's layers from those below):
#   - every include of a folder of src/, in any form (indented, `# include`,
#     quotes or angle brackets), names the file's own folder or one on a
#     lower layer, and no include climbs out of its folder with `..`;
#   - below the seams a file includes no platform or library header, only
#     the C++ standard library's (whose names hold no `.` and no `/`), so
#     <unistd.h>, <windows.h> and <sys/...> stay in the platform's folders;
#   - every target_link_libraries of a CMakeLists.txt under src/ links only
#     targets of its own folder or of lower layers.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
declare -A layer below_seams
seams=0
while read -r first rest; do
  case $first in
  -*) seams=1; continue ;;
  esac
  for folder in $rest; do
    [ -d "$here/src/$folder" ] || break
    layer[$folder]=$first
    [ $seams -eq 0 ] || below_seams[$folder]=1
  done
done < <(sed -n '/^```layers$/,/^```$/p' "$here/ARCHITECTURE.md" | grep -E '^ *([0-9]+ |-)')

status=0
complain() {
  echo "$1"
  status=1
}

# Every #include of every file, as FILE:LINE:QUOTE:NAME (QUOTE is " or <).
includes() {  # includes FOLDER
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$1" |
    sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*).*/\1:\2:\3/'
}

for dir in "$here"/src/*/; do
  folder=$(basename "$dir")
  if [ -z "${layer[$folder]:-}" ]; then
    complain "src/$folder/ is on no layer of ARCHITECTURE.md"
    continue
  fi
  while IFS=: read -r file line quote name; do
    where="${file#"$here"/}:$line"
    case $name in
    ../* | */../*) complain "$where includes $name, which climbs out of $folder/"; continue ;;
    esac
    included=${name%%/*}
    if [ "$included" != "$name" ] && { [ "$quote" = '"' ] || [ -n "${layer[$included]:-}" ]; }; then
      [ "$included" = "$folder" ] && continue
      if [ -z "${layer[$included]:-}" ]; then
        complain "$where includes $included/, which is on no layer"
      elif [ "${layer[$included]}" -ge "${layer[$folder]}" ]; then
        complain "$where includes $included/, which is not below $folder/"
      fi
    elif [ "$quote" = '<' ] && [ -n "${below_seams[$folder]:-}" ] && [[ $name == *[./]* ]]; then
      complain "$where includes <$name>, a platform or library header, below the seams"
    fi
  done < <(includes "$dir")
done

# The targets of src/'s CMakeLists.txt files and the folder each belongs to:
# its sources' folder (src/CMakeLists.txt names them folder/file.cpp), else
# the folder of the CMakeLists.txt that makes it. Each call comes out as one
# line, its comments and line breaks gone.
commands() {  # commands CMAKELISTS
  awk '{ sub(/#.*/, ""); text = text " " $0 }
    END {
      while (match(text, /[A-Za-z_]+[ \t]*\([^)]*\)/)) {
        call = substr(text, RSTART, RLENGTH)
        text = substr(text, RSTART + RLENGTH)
        gsub(/[()\t]/, " ", call)
        print call
      }
    }' "$1"
}
declare -A target_folder
while IFS= read -r lists; do
  dir=$(dirname "$lists")
  own=$([ "$dir" = "$here/src" ] && echo || basename "$dir")
  while read -r call target rest; do
    case $call in add_library | add_executable) ;; *) continue ;; esac
    folder=$own
    for word in $rest; do
      case $word in */*.cpp) folder=${word%%/*}; break ;; esac
    done
    [ -n "$folder" ] && target_folder[$lists:$target]=$folder && target_folder[$target]=${target_folder[$target]:-$folder}
  done < <(commands "$lists")
done < <(find "$here/src" -name CMakeLists.txt | sort)

while IFS= read -r lists; do
  while read -r call target rest; do
    [ "$call" = target_link_libraries ] || continue
    folder=${target_folder[$lists:$target]:-${target_folder[$target]:-}}
    [ -n "$folder" ] && [ -n "${layer[$folder]:-}" ] || continue
    for linked in $rest; do
      other=${target_folder[$lists:$linked]:-${target_folder[$linked]:-}}
      [ -n "$other" ] && [ "$other" != "$folder" ] || continue
      if [ -z "${layer[$other]:-}" ] || [ "${layer[$other]}" -ge "${layer[$folder]}" ]; then
        complain "${lists#"$here"/}: $target ($folder/) links $linked ($other/), which is not below $folder/"
      fi
    done
  done < <(commands "$lists")
done < <(find "$here/src" -name CMakeLists.txt | sort)
exit $status
