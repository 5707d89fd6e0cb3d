#!/usr/bin/env bash
# Renders the sample A4 pages with headless Chromium and checks what they show.
#
#   scripts/render-a4.sh <build folder> [<output folder>]
#
# The build's a4_sample_pages makes five pages (an invoice for a client, an A4
# receipt, a credit note, an invoice over two receipts, a re-created invoice)
# in the output folder (<build folder>/a4-pages by default). Each is rendered
# to <name>.png at the size of an A4 sheet at 150 dpi, and its rendered
# document (--dump-dom) must hold every text of <name>.expect (UTF-8): the
# pages are Windows-1251 with a meta charset, so a page the browser decodes
# wrongly fails here. Without chromium the check is skipped with a message,
# except under CI (ORVEL_CI_TOOLS=1), where it fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: render-a4.sh <build folder> [<output folder>]}
out=${2:-$build/a4-pages}

browser=""
for b in chromium chromium-browser; do
  if command -v "$b" >/dev/null 2>&1; then browser=$b; break; fi
done
if [ -z "$browser" ]; then
  if [ "${ORVEL_CI_TOOLS:-0}" = 1 ]; then
    echo "!! render-a4.sh: chromium is not installed (scripts/install-deps.sh installs it under CI)" >&2
    exit 1
  fi
  echo "== A4 rendering check skipped: chromium is not installed (apt-get install chromium)"
  exit 0
fi

rm -rf "$out"
mkdir -p "$out"
# Absolute, for the file:// addresses the browser is given.
out=$(cd "$out" && pwd)
"$build/a4_sample_pages" "$out" >/dev/null
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
run_browser() {
  "$browser" --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --hide-scrollbars \
      --no-first-run --user-data-dir="$profile" "$@" 2>/dev/null
}

status=0
for expect in "$out"/*.expect; do
  name=$(basename "$expect" .expect)
  page="file://$out/$name.html"
  run_browser --screenshot="$out/$name.png" --window-size=1240,1754 "$page" >/dev/null
  if [ ! -s "$out/$name.png" ]; then
    echo "!! $name: no screenshot was made" >&2
    status=1
  fi
  run_browser --dump-dom "$page" >"$out/$name.dom" || true
  # The page's text as the browser decoded it: tags and their attributes out.
  sed -e 's/<[^>]*>/ /g' -e 's/&nbsp;/ /g' "$out/$name.dom" | tr -s ' \t' ' ' >"$out/$name.txt"
  missing=0
  while IFS= read -r text; do
    [ -z "$text" ] && continue
    if ! grep -qF -- "$text" "$out/$name.txt"; then
      echo "!! $name: the rendered page lacks \"$text\"" >&2
      missing=1
    fi
  done <"$expect"
  if [ "$missing" = 0 ]; then
    echo "-- $name: rendered ($out/$name.png), every expected text shown"
  else
    status=1
  fi
done
exit "$status"
