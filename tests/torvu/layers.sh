#!/bin/bash
# Every engine header a file includes is in its own folder, in a folder its
# folder's library links, or (for the application at the top) anywhere. An
# include the other way would build as long as it stays in headers, so this
# reads them all.
# Usage: layers.sh TORVU_FOLDER LAYERS_FILE (lines "folder: linked folders")
set -u
torvu=$1
layers=$2
declare -A allowed
while IFS=: read -r folder below; do
  allowed[$folder]=" $folder $below "
done <"$layers"
faults=0
for file in "$torvu"/*/*.h "$torvu"/*/*.cpp; do
  folder=$(basename "$(dirname "$file")")
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "$file: the folder $folder has no library in the layers file"
    faults=$((faults + 1))
    continue
  fi
  while IFS= read -r line; do
    name=${line#*\"}
    name=${name%%\"*}
    case $name in
      torvu/*/*) target=${name#torvu/}; target=${target%%/*} ;;
      torvu/*) echo "$file includes the application's $name"; faults=$((faults + 1)); continue ;;
      ../*|*/../*) echo "$file includes $name by a relative path"; faults=$((faults + 1)); continue ;;
      *) continue ;;
    esac
    if [[ "${allowed[$folder]}" != *" $target "* ]]; then
      echo "$file includes $name, but torvu_$folder does not link torvu_$target"
      faults=$((faults + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done
if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) run against the layers"
  exit 1
fi
echo "every include runs down the layers"
