#!/usr/bin/env bash
# Installs what is missing, builds Orvel and starts it on the demo data directory
# demo-data/ inside the checkout, with the receipt emulator as the device.
# With --build-only it installs and builds, and starts nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
case "${1:-}" in
  --build-only) build_only=1 ;;
  "") ;;
  *) echo "usage: $0 [--build-only]" >&2; exit 2 ;;
esac
"$here/scripts/install-deps.sh"
ORVEL_TARGET=orvel "$here/scripts/build.sh" "$here/build"
[ "$build_only" = 1 ] && exit 0
mkdir -p "$here/demo-data"
exec "$here/build/orvel" "P:$here/demo-data"
