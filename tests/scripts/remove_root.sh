#!/usr/bin/env bash
# remove-root.sh removes a cached root whatever way its path is written,
# unmounting what a killed run left inside it first, and never removes what a
# bind mount inside it shows of the project. Needs root (mount --bind).
# Usage: remove_root.sh REPO
set -uo pipefail
repo=$1
[ "$(id -u)" -eq 0 ] || { echo "this test mounts folders: run it as root"; exit 1; }
work=$(mktemp -d)
cleanup() {
  findmnt -rn -o TARGET | while IFS= read -r m; do
    m=$(printf '%b' "$m")
    [ "${m#"$work"/}" != "$m" ] && echo "$m"
  done | sort -r | while IFS= read -r m; do umount -l "$m"; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0

# The project, bind-mounted into the root as a killed Windows test run leaves it.
mkdir -p "$work/project" "$work/ca che"
echo precious > "$work/project/source.cpp"
ln -s "$work/ca che" "$work/link"
cases=(
  "as given|$work/ca che/root"
  "with a trailing slash|$work/ca che/root/"
  "through a link|$work/link/root"
  "with a dot-dot|$work/ca che/../ca che/root"
)
for c in "${cases[@]}"; do
  name=${c%%|*} path=${c#*|}
  mkdir -p "$work/ca che/root/opt/parvo" "$work/ca che/root/usr/share/fonts"
  mount --bind "$work/project" "$work/ca che/root/opt/parvo"
  mount --bind "$work/project" "$work/ca che/root/usr/share/fonts"
  bash "$repo/scripts/remove-root.sh" "$path" > "$work/out" 2>&1
  status=$?
  if [ $status -eq 0 ] && [ -f "$work/project/source.cpp" ] && [ ! -e "$work/ca che/root" ]; then
    echo "ok   a root $name is removed and the project stays"
  else
    echo "FAIL a root $name (exit $status)"; cat "$work/out"
    failures=$((failures + 1))
    [ -f "$work/project/source.cpp" ] || echo precious > "$work/project/source.cpp"
  fi
done

# A root that is gone already is no error.
bash "$repo/scripts/remove-root.sh" "$work/ca che/none" || { echo "FAIL a missing root"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
