#!/usr/bin/env bash
# Runs under Xvfb: the administrator's log-in, one register view from the menu
# bar by keyboard (F10, then Alt with the menu's letter), its period dialog
# accepted by Enter, and Alt+X with its question declined, then accepted;
# writes the outcome into $result.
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

# receipts_by_menu <key>: the receipts view from the menu bar by keyboard:
# the key opens the bar on "Регистри", Down, Down and Enter choose
# "Продажби". Its copy is removed first (the log-in's build made one), so
# only the menu command brings it back. The menu is a window of its own that
# takes a moment to open: each try waits for the copy, and closes whatever is
# left open before the next one.
receipts_by_menu() {
  local attempt
  rm -f "$demo/REPORTS/R18_1.TLK" "$demo/REPORTS/R18_1.FMT"
  for attempt in 1 2 3; do
    x windowfocus --sync "$win" || true
    x key "$1" || fail "xdotool could not press $1"
    if ! wait_until 5 menu_open; then
      x key Escape || true
      continue
    fi
    x key Down Down Return || fail "xdotool could not choose from the menu"
    if wait_until 15 copy_built R18_1; then
      wait_until 5 main_window || fail "the main window went away after the receipts view by $1"
      return 0
    fi
    x key Escape Escape || true
  done
  fail "$1, Down, Down, Enter (\"Регистри\" -> \"Продажби\") built no receipts view (REPORTS/R18_1) in 3 tries"
}
receipts_by_menu F10

# The period dialog (F3) accepted by Enter: its default button takes the
# dates, and the shown view is built again for them.
rm -f "$demo/REPORTS/R18_1.TLK" "$demo/REPORTS/R18_1.FMT"
x windowfocus --sync "$win" || true
x key F3 || fail "xdotool could not press F3"
wait_until 10 window_named '^Период$' || fail "F3 in the receipts view opened no period dialog within 10 s"
pressed Return '^Период$'
wait_until 10 eval '! window_named "^Период\$"' || fail "Enter left the period dialog open"
wait_until 15 copy_built R18_1 || fail "Enter in the period dialog built no receipts view again (REPORTS/R18_1) within 15 s"

# The same view by Alt with the menu's letter: "Регистри" is Alt+R on a Latin
# layout and Alt+Р on a Cyrillic one (a key the X server gives that letter).
receipts_by_menu alt+r
receipts_by_menu alt+Cyrillic_er

# Alt+X asks first: "Отказ" (Escape) leaves the program running, "Да"
# (Enter) ends it through its full shut-down.
alt_x_answered Escape
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended although the question of Alt+X was answered \"Отказ\""
main_window || fail "the main window went away although the question of Alt+X was answered \"Отказ\""
alt_x_answered Return
ended_cleanly "Alt+X"
finish passed
