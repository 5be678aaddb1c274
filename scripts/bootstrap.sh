#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds Brimvale into build/.
# Safe to run again: with everything in place it only lets CMake and the build check their inputs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

packages=$(grep -vE '^\s*(#|$)' scripts/debian-packages.txt)
missing=()
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_type=${BRIMVALE_BUILD_TYPE:-RelWithDebInfo}
build_dir=build
# Configuring every time is cheap, and recovers a build folder whose last configure failed.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
