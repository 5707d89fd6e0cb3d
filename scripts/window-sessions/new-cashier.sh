#!/usr/bin/env bash
# Runs under Xvfb: the administrator adds a cashier, his entry key and a stock
# item through the record editor; the program is started again and the new
# cashier sells the item. Writes the outcome into $result.
set -u
bin=$1 inspect=$2 closer=$3 demo=$4 result=$5 shots=${6:-}
operator=101
pid="" win=""

. "$(dirname "$0")/helpers.sh"

# The "Добави нов запис" button of the browser panel, in the main window's
# coordinates on the 1280x1024 screen (its place while the header row is the
# current one, as it is when a table has just been opened).
add_x=372 add_y=79
# The new records: the cashier's code is the first free one from 101 up (the
# demo's administrator holds 101), the stock item's the one after the demo's
# last (000026).
cashier=102 cashier_key=5555 cashier_name="TEST KASIER" item=000027 item_name="TEST STOKA" price=3.33

shot() {  # shot <name>: the screen into $shots/<name>.png when shots are asked for
  [ -n "$shots" ] || return 0
  xwd -root -display "$DISPLAY" 2>/dev/null | convert xwd:- "png:$shots/$1.png" 2>/dev/null || true
}
named() { x search --onlyvisible --name "$1" | head -n 1; }
# added <table>: the event log holds the "34" (a record added) of the table.
added() { items event | awk -F ' [|] ' -v t="$1" '$5 == 34 && $7 == t { found = 1 } END { exit !found }'; }
# event_of <code> <operator>: the event log holds the operator's event of the code.
event_of() { items event | awk -F ' [|] ' -v c="$1" -v o="$2" '$5 == c && $3 == o { found = 1 } END { exit !found }'; }

# open_editor <dialog name pattern> <keys after F10...>: the table chosen from the
# menu bar, its "Добави нов запис" pressed; true once the record editor of
# that name is on the screen. Each of three tries closes whatever is left
# open before the next.
open_editor() {
  local name=$1 attempt k
  shift
  for attempt in 1 2 3; do
    x windowfocus --sync "$win" || true
    x key F10 || fail "xdotool could not press F10"
    sleep 1
    # One key at a time: a menu opened by Right takes a moment to appear, and
    # keys sent before it is there are lost.
    for k in "$@"; do
      x key "$k" || fail "xdotool could not choose from the menu"
      if [ "$k" = Right ]; then sleep 1; else sleep 0.3; fi
    done
    x key Return || fail "xdotool could not choose from the menu"
    # The table is loaded by the menu command; the click is queued behind it.
    sleep 1
    x mousemove --window "$win" "$add_x" "$add_y" click 1 || fail "xdotool could not click \"Добави нов запис\""
    if wait_until 15 window_named "$name"; then
      dialog=$(named "$name")
      return 0
    fi
    shot "i15_missed_$attempt"
    x key Escape Escape || true
  done
  return 1
}
# save_dialog: "Запис", the bottom left button of the editor.
save_dialog() {
  local HEIGHT WIDTH X Y SCREEN WINDOW
  eval "$(x getwindowgeometry --shell "$dialog")" || fail "no geometry of the editor $dialog"
  x mousemove --window "$dialog" 60 $((HEIGHT - 25)) click 1 || fail "xdotool could not click \"Запис\""
}
into_dialog() {  # into_dialog <text>: typed into the editor's focused field
  x windowfocus --sync "$dialog" || true
  x type --delay 40 -- "$1" || fail "xdotool could not type \"$1\" into the editor"
}
# stock_record_by_tab: the open stock editor filled and saved by keys alone.
stock_record_by_tab() {
  local k
  into_dialog "$item_name"
  for k in Tab Down Down Tab Tab; do
    x key "$k" || fail "xdotool could not press $k in the stock editor"
    sleep 0.3
  done
  into_dialog "$price"
  shot i15_stoki
  x key Tab Tab Return || fail "xdotool could not press Tab, Tab, Enter in the stock editor"
}
gone() { ! window_named "$1"; }

start_program "$result.out"
typed 246
wait_until 15 event_of 1 0101 || fail "no log-in (event 1) of the administrator within 15 s of his key"
# The log-in's view of today's sums is built before the menu bar is used.
wait_until 15 eval '[ -s "$demo/REPORTS/PAYMENT_REPORT.TLK" ]' ||
  fail "the log-in built no view of today's sums (REPORTS/PAYMENT_REPORT) within 15 s"
wait_until 5 main_window || fail "the main window went away after the log-in"

# The cashier: "Номенклатури" -> "Оператори"; the role list starts at "1
# оператор" and the name field has the focus.
open_editor '^Потребители [(]Оператори[)]$' Right Down Down Down Down Down ||
  fail "\"Номенклатури\" -> \"Оператори\" and \"Добави нов запис\" opened no operator editor in 3 tries"
into_dialog "$cashier_name"
shot i15_operatori
save_dialog
wait_until 15 added OPERATORI || fail "the new operator was not saved (no event 34 for OPERATORI) within 15 s"
wait_until 10 gone '^Потребители [(]Оператори[)]$' || fail "the operator editor is still open after its record was saved"

# His entry key: "Настройки" -> "Входни ключове"; the operator list holds only
# those without a key (the new cashier alone), the key field has the focus.
open_editor '^Нов запис$' Right Right Down Down Down ||
  fail "\"Настройки\" -> \"Входни ключове\" and \"Добави нов запис\" opened no editor in 3 tries"
into_dialog "$cashier_key"
shot i15_kasi_operatori
save_dialog
wait_until 15 added KASI_OPERATORI || fail "the entry key was not saved (no event 34 for KASI_OPERATORI) within 15 s"
wait_until 10 gone '^Нов запис$' || fail "the entry-key editor is still open after its record was saved"

# The stock item: "Номенклатури" -> "Стоки", filled by the keyboard alone:
# the name (focused), Tab and Down, Down to the group "Б", Tab past the unit
# to the price, Tab past the barcode to "Запис" and Enter.
open_editor '^Нов запис$' Right Down Down Down Down Down Down Down ||
  fail "\"Номенклатури\" -> \"Стоки\" and \"Добави нов запис\" opened no editor in 3 tries"
stock_record_by_tab
wait_until 15 added STOKI || fail "the stock item was not saved (no event 34 for STOKI) within 15 s"
wait_until 10 gone '^Нов запис$' || fail "the stock editor is still open after its record was saved"

alt_x_answered Return " (the administrator's)"
ended_cleanly "the administrator's Alt+X"

# The new cashier's sale.
operator=$cashier
start_program "$result.out2" again
typed "$cashier_key"
wait_until 15 event_of 1 0$cashier || fail "no log-in (event 1) of operator $cashier within 15 s of the key $cashier_key"
wait_until 5 main_window || fail "the main window went away after the cashier's log-in"
typed "$item"
wait_until 10 line_count_is 1 || fail "code $item: the saved basket does not hold 1 line"
found=$(items line | awk -F ' [|] ' '{ print $2 "|" $4 "|" $5 "|" $6 }')
[ "$found" = "$item|1|$price|$price" ] || fail "the saved basket holds \"$found\", not \"$item|1|$price|$price\""
# The group and the unit chosen by the keyboard stand after the name.
named_as=$(items line | awk -F ' [|] ' '{ print $3 }')
[[ $named_as =~ ^"$item_name"\ +Б\ БР$ ]] || fail "the saved basket line is named \"$named_as\", not \"$item_name\" with the group Б and the unit БР"
[[ $(items unp) == *-0$cashier-* ]] || fail "the saved УНП \"$(items unp)\" is not of operator $cashier"
at_tape_viewer() { shot i15_sale; }
sell_receipt 1 "$price"
[ "$sold" = "$unp|$item|1" ] || fail "register 3 holds \"$sold\" instead of \"$unp|$item|1\""

typed . no-enter
wait_until 10 event_of 2 0$cashier || fail "no log-out (event 2) of operator $cashier within 10 s of \".\""
"$closer" "$win" || fail "the close request could not be sent to window $win"
ended_cleanly "its window was asked to close"
finish passed
