#!/bin/bash
# The whole tree's layers: every header of ours that a file of halvex/,
# torvu/, parvo/, tools/ or app/ includes belongs to its own library, or to a
# library its library links (directly, or through what those pass on to
# their users); a header-only folder (no library) may be included anywhere.
# And no library or program outside tests/ links one of the tests'. An
# include the other way would build as long as it stays in headers, so this
# reads them all.
# Usage: layers.sh SOURCE_FOLDER TARGETS_FILE (lines "target|folder|links|passed on")
set -u
root=$1
targets_file=$2
declare -A folder_of links_of passed_of targets_in
while IFS='|' read -r target folder links passed; do
  folder_of[$target]=$folder
  links_of[$target]=$links
  passed_of[$target]=$passed
  targets_in[$folder]="${targets_in[$folder]:-} $target"
done <"$targets_file"

# The targets that own a folder, into $owned: its own, else its nearest parent's.
declare -A owner_cache
owners() {
  local folder=$1 start=$1
  if [ -n "${owner_cache[$start]+set}" ]; then owned=${owner_cache[$start]}; return; fi
  owned=
  while :; do
    if [ -n "${targets_in[$folder]:-}" ]; then
      owned=${targets_in[$folder]}
      break
    fi
    [[ "$folder" == */* ]] || break
    folder=${folder%/*}
  done
  owner_cache[$start]=$owned
}

declare -A reach
# What a target's code may include from: itself, what it links, and what those pass on.
reachable() {
  local target=$1
  if [ -n "${reach[$target]+set}" ]; then return; fi
  local -A seen=([$target]=1)
  local queue=(${links_of[$target]:-})
  local t
  for t in "${queue[@]}"; do seen[$t]=1; done
  while [ ${#queue[@]} -gt 0 ]; do
    t=${queue[0]}
    queue=("${queue[@]:1}")
    local p
    for p in ${passed_of[$t]:-}; do
      if [ -z "${seen[$p]+set}" ]; then seen[$p]=1; queue+=("$p"); fi
    done
  done
  reach[$target]=" ${!seen[*]} "
}

faults=0
for target in "${!folder_of[@]}"; do
  case ${folder_of[$target]} in tests|tests/*) continue ;; esac
  for link in ${links_of[$target]}; do
    case ${folder_of[$link]:-} in
      tests|tests/*) echo "$target (${folder_of[$target]}) links the tests' $link"; faults=$((faults + 1)) ;;
    esac
  done
done

cd "$root" || exit 1
while IFS= read -r file; do
  folder=${file%/*}
  # A folder whose library this platform does not build (the other
  # platform's backend) is checked where it is built.
  if [ -f "$folder/CMakeLists.txt" ] && [ -z "${targets_in[$folder]:-}" ]; then continue; fi
  owners "$folder"
  mine=$owned
  allowed=" "
  for target in $mine; do
    reachable "$target"
    allowed+="${reach[$target]} "
  done
  while IFS= read -r line; do
    name=${line#*\"}
    name=${name%%\"*}
    case $name in
      ../*|*/../*) echo "$file includes $name by a relative path"; faults=$((faults + 1)); continue ;;
      halvex/*|torvu/*|parvo/*|tools/*|app/*|tests/*) ;;
      *) continue ;;
    esac
    owners "${name%/*}"
    theirs=$owned
    [ -n "$theirs" ] || continue  # a header-only folder
    ok=0
    for target in $theirs; do
      if [[ "$allowed" == *" $target "* ]]; then ok=1; break; fi
    done
    if [ $ok -eq 0 ]; then
      echo "$file includes $name, but nothing its library ($mine ) links owns it"
      faults=$((faults + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find halvex torvu parvo tools app -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)
if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) or link(s) run against the layers"
  exit 1
fi
echo "every include and link in halvex/, torvu/, parvo/, tools/ and app/ runs down the layers"
