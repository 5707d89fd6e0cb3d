#!/usr/bin/env bash
# Runs under Xvfb: the administrator's log-in, one register view from the menu
# bar by keyboard and Alt+X; writes the outcome into $result.
set -u
bin=$1 inspect=$2 demo=$3 result=$4
key=246 operator=101
pid="" win=""

. "$(dirname "$0")/helpers.sh"
why_more() {
  echo "-- REPORTS:"
  ls -l "$demo/REPORTS" 2>&1 | sed 's/^/   /'
}
copy_built() { [ -s "$demo/REPORTS/$1.TLK" ] && [ -s "$demo/REPORTS/$1.FMT" ]; }

start_program "$result.out"

typed "$key"
wait_until 15 has_event 1 || fail "no log-in (event 1) within 15 s of the administrator's key"
# The log-in shows today's sums by payment kind, built into its REPORTS copy.
wait_until 15 copy_built PAYMENT_REPORT || fail "the log-in built no view of today's sums (REPORTS/PAYMENT_REPORT) within 15 s"
wait_until 5 main_window || fail "the main window went away after the log-in"

# The receipts view from the menu bar by keyboard. Its copy is removed first
# (the log-in's build made one), so only the menu command brings it back. The
# menu is a window of its own that takes a moment to open: each try waits for
# the copy, and closes whatever is left open before the next one.
rm -f "$demo/REPORTS/R18_1.TLK" "$demo/REPORTS/R18_1.FMT"
shown=0
for attempt in 1 2 3; do
  x windowfocus --sync "$win" || true
  x key F10 || fail "xdotool could not press F10"
  sleep 1
  x key Down Down Return || fail "xdotool could not choose from the menu"
  if wait_until 15 copy_built R18_1; then shown=1; break; fi
  x key Escape Escape || true
done
[ $shown = 1 ] || fail "F10, Down, Down, Enter (\"Регистри\" -> \"Продажби\") built no receipts view (REPORTS/R18_1) in 3 tries"
wait_until 5 main_window || fail "the main window went away after the receipts view"

# Alt+X ends the program through its full shut-down.
x windowfocus --sync "$win" || true
x key alt+x || fail "xdotool could not press Alt+X"
ended_cleanly "Alt+X"
finish passed
