#!/usr/bin/env bash
# Installs the Debian 12 packages Orvel needs to build, run and test, when missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libfltk1.3-dev libgtest-dev libgmock-dev libsodium-dev
          fonts-dejavu-core)
if [ "${ORVEL_CI_TOOLS:-0}" = 1 ]; then
  packages+=(xvfb xauth xdotool libbenchmark-dev clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
