#!/usr/bin/env bash
# Installs what is missing, builds Orvel, its seeding program and orvel_inspect,
# and starts Orvel on the demo data directory demo-data/ inside the checkout,
# with the receipt emulator as the device. The first run seeds demo-data/ with a
# demo cashier and stock items (the cashier's key: ORVEL_DEMO_CASHIER_KEY, else
# 1111); later runs use what is there.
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
for target in orvel orvel_seed_demo orvel_inspect; do
  ORVEL_TARGET=$target "$here/scripts/build.sh" "$here/build"
done
[ "$build_only" = 1 ] && exit 0
mkdir -p "$here/demo-data"
if [ ! -d "$here/demo-data/REGS" ]; then
  # Status 3: the directory holds (files of) a data set; the program says what.
  status=0
  "$here/build/orvel_seed_demo" "$here/demo-data" || status=$?
  [ "$status" = 0 ] || [ "$status" = 3 ] || exit "$status"
fi
exec "$here/build/orvel" "P:$here/demo-data"
