#!/usr/bin/env bash
# Installs what is missing, builds Orvel with its tests and runs every test.
# ORVEL_SANITIZE=1 builds into build-asan/ with address and undefined-behaviour
# sanitizers instead. Under CI (ORVEL_CI_TOOLS=1) the tests that need extended
# attributes fail where the file system has none, instead of being skipped.
# After the tests the sample A4 pages are rendered with headless Chromium and
# their texts checked (scripts/render-a4.sh; skipped without chromium but
# under CI).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
if [ "${ORVEL_CI_TOOLS:-0}" = 1 ]; then
  export ORVEL_REQUIRE_XATTR=${ORVEL_REQUIRE_XATTR:-1}
fi
if [ "${ORVEL_SANITIZE:-0}" = 1 ]; then
  dir="$here/build-asan"
  ORVEL_BUILD_TYPE=Debug "$here/scripts/build.sh" "$dir" -DORVEL_TESTS=ON -DORVEL_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
else
  dir="$here/build"
  "$here/scripts/build.sh" "$dir" -DORVEL_TESTS=ON
fi
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" </dev/null
"$here/scripts/render-a4.sh" "$dir"
