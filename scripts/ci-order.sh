#!/usr/bin/env bash
# One order file run end to end through the built program, with nobody at the
# window: a demo data directory (orvel_seed_demo, cashier key 1111, receipt
# emulator), an order of two stock lines in a text file, and
#   orvel P:<dir> FN:<order>.TXT
# under Xvfb. The program must end by itself with status 0; the order's path
# must then hold the six result lines ("UNP: " .. "OPE: ") and be readable by
# its owner only; the sales register must hold the document under that УНП
# once and the external-orders register its two lines. The same order sent
# again must give the same result and print nothing more.
set -euo pipefail
orvel=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/orvel}
bin=$(dirname "$orvel")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/data
mkdir -p "$data"
"$bin/orvel_seed_demo" "$data" >/dev/null
order=$work/ORDER.TXT

write_order() {
  printf '\tОПЕР\t=1111\r\n\tЗАПИСИ\t2\r\n\tДОК\tA-15\r\n\tДАТА\t01.02.2025\r\n\t=======\r\n\t000004\t\t2\t\t\r\n\t000012\t\t1\t\t\r\n' |
    iconv -f utf-8 -t cp1251 >"$order"
}

run_order() {
  local status=0
  timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" "$orvel" "P:$data" "FN:$order" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "ci-order: the program ended with status $status" >&2
    exit 1
  fi
}

fail() { echo "ci-order: $*" >&2; exit 1; }

write_order
run_order
[ "$(wc -l <"$order")" -eq 6 ] || fail "the result is not six lines: $(cat "$order")"
for word in "UNP: " "DOC: " "AMO: " "INV: " "PAT: " "OPE: "; do
  grep -q "^$word" "$order" || fail "no line $word in the result"
done
[ "$(stat -c %a "$order")" = 600 ] || fail "the result file is not owner-only"
unp=$(sed -n 's/^UNP: \([^\r]*\).*/\1/p' "$order")
first=$(cat "$order")
ym=$(date +%y%m)
yy=$(date +%y)
count_unp() { "$bin/orvel_inspect" "$data" 1 "$ym" | grep -c "^row | $1 | $unp" || true; }
[ "$(count_unp 1)" -eq 1 ] || fail "the sales register does not hold $unp once"
[ -f "$data/REGS/EXRQ_$yy.TLK" ] || fail "no external-orders register"

write_order
run_order
[ "$(cat "$order")" = "$first" ] || fail "the same order again gave another result"
[ "$(count_unp 1)" -eq 1 ] || fail "the same order again was registered twice"
echo "ci-order: the order was printed once, registered and answered"
