#!/usr/bin/env bash
# Prints the release's version: the latest tag (a leading "v" dropped), else
# the project's version in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
if tag=$(git describe --tags --abbrev=0 2>/dev/null); then
  version=${tag#v}
else
  version=$(sed -n 's/^project(Parvo VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
fi
# It names files: nothing but letters, digits, dots, dashes and underscores.
if ! [[ "$version" =~ ^[A-Za-z0-9._-]+$ ]]; then
  echo "version.sh: \"$version\" cannot name a release" >&2
  exit 1
fi
echo "$version"
