#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds Brimvale into build/.
# Safe to run again: with everything in place it only lets CMake and the build check their inputs.
# Its own messages go to stderr, so a caller that silences the build still shows them. Only the
# installation needs root: as root it runs apt-get, otherwise sudo (which may ask for a password
# on the terminal). With neither, it names the missing packages and the line to run as root, and
# exits 1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

say() {
  echo "bootstrap: $*" >&2
}

packages=$(grep -vE '^\s*(#|$)' scripts/debian-packages.txt)
missing=()
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  refuse() {
    say "missing Debian packages: ${missing[*]}"
    say "cannot install them: $1"
    say "run this as root (for example after 'su -'), then start this script again:"
    echo "    $as_root" >&2
    exit 1
  }
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      refuse "this is not root, and there is no sudo"
    elif sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    elif (: </dev/tty) 2>/dev/null; then
      say "sudo asks for your password to install them"
      sudo=(sudo)
    else
      refuse "sudo needs a password, and there is no terminal to ask for it on"
    fi
  fi
  say "installing ${missing[*]}"
  # Through env: sudo clears the environment it is given.
  if ! "${sudo[@]}" apt-get update -qq ||
    ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    refuse "apt-get failed (see above)"
  fi
fi

build_type=${BRIMVALE_BUILD_TYPE:-RelWithDebInfo}
build_dir=build
# Configuring every time is cheap, and recovers a build folder whose last configure failed.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
