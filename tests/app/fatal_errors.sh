#!/usr/bin/env bash
# Errors that end the program: each one reports its caption and message
# (on standard error, as there is no display here) and exits with code 1.
set -uo pipefail
parvo=$1 tv3=$2 password=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY

# case name | files in the archive (name=content;...) | packing password | expected stderr
failures=0
check() {
  local name=$1 files=$2 pack=$3 expected=$4
  local dir="$work/$name"
  mkdir -p "$dir/data"
  if [ -n "$files" ]; then
    IFS=';' read -ra entries <<< "$files"
    for entry in "${entries[@]}"; do printf '%s' "${entry#*=}" > "$dir/data/${entry%%=*}"; done
    "$tv3" pack --password "$pack" "$dir/baseparvo.tv3" "$dir/data"
  fi
  local output status
  output=$(cd "$dir" && "$parvo" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 1 ] || [[ "$output" != *"$expected"* ]]; then
    echo "FAIL $name: exit $status, said: $output"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check no-archive "" "" "Error Parsing Script: The following asset could not be loaded: demo.xml"
check wrong-password "demo.xml=<demo><mainloop/></demo>" "not-the-password" \
  "Error Parsing Script: The following asset could not be loaded: demo.xml"
check not-a-demo "demo.xml=<show/>" "$password" "Error Parsing Script: Invalid Demoscript File"
check bad-root-child "demo.xml=<demo><intro/><mainloop/></demo>" "$password" "Error Parsing Script: Invalid tag: intro"
check no-display "demo.xml=<demo title='T'><mainloop/></demo>" "$password" \
  "Unhandled Exception: The launcher needs a display, and none can be reached"

echo "$failures failed"
[ "$failures" -eq 0 ]
