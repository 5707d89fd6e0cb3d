#!/usr/bin/env bash
# Configures and builds Orvel into build/ (or the folder given as $1).
# Extra arguments are passed to cmake's configure step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$here/build}
shift || true
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${ORVEL_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$dir" ${ORVEL_TARGET:+--target "$ORVEL_TARGET"}
