#!/usr/bin/env bash
# Installs what is missing, builds Orvel and starts it on the demo data directory
# demo-data/ inside the checkout, with the receipt emulator as the device.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
ORVEL_TARGET=orvel "$here/scripts/build.sh" "$here/build"
mkdir -p "$here/demo-data"
exec "$here/build/orvel" "P:$here/demo-data"
