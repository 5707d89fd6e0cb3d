#!/usr/bin/env bash
# The README's example order run end to end through the built program, with
# nobody at the window (orvel P:<dir> FN:<order>.TXT, under Xvfb):
#
# 1. On the demo data directory (orvel_seed_demo, cashier key 1111), whose
#    device is the receipt emulator, the order is refused: the program ends
#    with a status that is not 0, its standard error says that the device is
#    the emulator, and the order's path holds the order's rows as they were
#    sent, with the key blanked and nothing added.
# 2. The same data directory pointed at the simulated fiscal device of the
#    tests (orvel_device_sim, a DATECS FP-2000 on a loopback TCP port): the
#    program ends by itself with status 0; the order's path holds the six
#    result lines ("UNP: " .. "OPE: ") and is readable by its owner only; the
#    sales register holds the document under that УНП once and the
#    external-orders register is there. The same order sent again gets the
#    same result, and the device has printed one fiscal receipt.
set -euo pipefail
orvel=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/orvel}
bin=$(dirname "$orvel")
work=$(mktemp -d)
sim=
cleanup() {
  if [ -n "$sim" ]; then kill -TERM "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "ci-order: $*" >&2; exit 1; }

# orvel_device_sim is built with the tests (ORVEL_TESTS).
for tool in orvel_seed_demo orvel_inspect orvel_device_sim; do
  [ -x "$bin/$tool" ] || fail "$bin/$tool is missing (build it with the program and its tests)"
done
data=$work/data
mkdir -p "$data"
"$bin/orvel_seed_demo" "$data" >/dev/null
order=$work/ORDER.TXT

# The README's example, in Windows-1251; with the key blanked when $1 is
# "blanked".
order_text() {
  local key='=1111'
  [ "${1:-}" = blanked ] && key=
  printf '\tОПЕР\t%s\r\n\tЗАПИСИ\t2\r\n\tДОК\tA-15\r\n\tДАТА\t01.02.2025\r\n\tКЛИЕНТ\tФИРМА ООД\r\n\t=======\r\n\t000004\t\t2\t\t\r\n\t\tЧАЙ\t1\t4.20\t\r\n' "$key" |
    iconv -f utf-8 -t cp1251
}
write_order() { order_text >"$order"; }

# Runs the program on the order; status := its exit status.
run_order() {
  status=0
  timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" "$orvel" "P:$data" "FN:$order" 2>"$work/stderr" || status=$?
}

# 1. The receipt emulator: no order runs.
write_order
run_order
[ "$status" -ne 0 ] || fail "the order on the receipt emulator ended with status 0"
grep -q "the fiscal device is the receipt emulator" "$work/stderr" ||
  fail "the standard error does not name the emulator: $(cat "$work/stderr")"
order_text blanked | cmp -s - "$order" || fail "the refused order is not left as sent with its key blanked: $(cat "$order")"

# 2. The simulated fiscal device.
"$bin/orvel_device_sim" "$data" >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 100); do
  grep -q '^ready' "$work/sim.out" && break
  kill -0 "$sim" 2>/dev/null || fail "the simulated device ended: $(cat "$work/sim.err")"
  sleep 0.1
done
grep -q '^ready' "$work/sim.out" || fail "the simulated device did not come up"

write_order
run_order
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/stderr")"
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
[ "$status" -eq 0 ] || fail "the same order again ended with status $status: $(cat "$work/stderr")"
[ "$(cat "$order")" = "$first" ] || fail "the same order again gave another result"
[ "$(count_unp 1)" -eq 1 ] || fail "the same order again was registered twice"

kill -TERM "$sim"
wait "$sim" || fail "the simulated device ended with an error: $(cat "$work/sim.err")"
sim=
grep -q '^fiscal receipts 1$' "$work/sim.out" || fail "the device did not print one receipt: $(cat "$work/sim.out")"
echo "ci-order: refused on the emulator; on the simulated device printed once, registered and answered"
