#!/usr/bin/env bash
# Installs the Debian 12 packages Orvel needs to build, run and test, when missing.
set -euo pipefail

# fluid, FLTK's program-design tool, is only a recommendation of libfltk1.3-dev,
# but FLTK's CMake package file refuses to load without it (it checks that every
# target it names exists), so it is listed here; apt is run without recommends.
# libfontconfig-dev: the window loads fontconfig's configuration itself, ahead
# of the first text, so it builds against fontconfig's headers.
# xdg-utils: the manual is opened with xdg-open.
packages=(g++ cmake ninja-build pkg-config libfltk1.3-dev fluid libgtest-dev libgmock-dev libsodium-dev
          libfontconfig-dev fonts-dejavu-core xdg-utils)
if [ "${ORVEL_CI_TOOLS:-0}" = 1 ]; then
  # CI only: the window check (xdotool drives it; xwd, xwininfo and
  # ImageMagick read the screen; fontconfig's fc-match finds the font its
  # checks measure with), benchmarks, fuzzing, the fresh-root run and the
  # rendering check of the A4 pages (chromium, headless).
  packages+=(xvfb xauth xdotool x11-apps x11-utils imagemagick fontconfig libbenchmark-dev libsqlite3-dev
             clang-14 libclang-rt-14-dev debootstrap chromium)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Run this script as root, or install sudo, to install them." >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
