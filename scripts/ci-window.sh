#!/usr/bin/env bash
# The real program's window under Xvfb, driven with xdotool; two checks:
#
# 1. A data-directory key that names a missing folder: the program's message
#    box is answered, and the program must end with a non-zero status and
#    touch nothing.
# 2. A cashier's session on a demo data directory made by the seeding program
#    (orvel_seed_demo, the cashier's key 1111), with the receipt emulator: the
#    key typed on the password line and Enter; lines added by code, by
#    quantity and code ("3*5") and by barcode, one more line added and removed
#    again with "-"; the receipt through the save dialog and the tape viewer;
#    its storno chosen from the list of the last days' receipts (Enter on the
#    empty line) and printed with its reason into the storno items; "." on
#    the empty line logs out; the window is asked to
#    close as a window manager's close button does (x-close-window.c). What
#    the program saved is read back after every step with orvel_inspect (the
#    basket as the store's state file holds it, the month's event log), never
#    taken from the keys sent: the basket's lines and total, the log-in,
#    log-out and close events ("1", "2", "22"), the exit status 0 and the
#    single-instance marker removed.
# 3. An administrator's session on a fresh demo data directory: the key 246
#    typed on the password line; the log-in's view of today's sums must have
#    built its REPORTS copy; the menu bar opened with F10 and "Регистри" ->
#    "Продажби" chosen by the arrow keys and Enter must build the receipts
#    view's copy again (it is removed first, so only the menu command can
#    bring it back); Alt+X ends the program with status 0, the close event
#    "22" last in the event log and the single-instance marker removed.
# 4. An administrator sets up a new cashier from the window, and the cashier
#    sells: on a fresh demo data directory the administrator (246) opens
#    "Номенклатури" -> "Оператори" from the menu bar, presses "Добави нов
#    запис" and saves a cashier (role 1) by name; opens "Настройки" ->
#    "Входни ключове" and saves the key 5555 for him; opens "Номенклатури" ->
#    "Стоки" and saves a new item with its group and price; Alt+X. Each save
#    must leave its "34" event naming the table in the event log. The program
#    is started again, the new cashier logs in with 5555, sells the new item
#    by its code on the receipt emulator, and registers 1 to 3 must hold that
#    one document under his УНП; "." logs him out and the window is closed.
#    With ORVEL_WINDOW_SHOTS set to a folder, the editor of each table and the
#    sale are saved there as PNG screenshots (xwd and convert).
#
# Any mismatch fails the script with a message that says what was expected and
# what was found; every wait has a time-out, so nothing hangs.
#
#   scripts/ci-window.sh [PROGRAM]     (build/orvel; orvel_seed_demo and
#                                       orvel_inspect are taken from its folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/orvel}
bin_dir=$(cd "$(dirname "$bin")" && pwd)
bin=$bin_dir/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ---- 1. A missing data directory ----
mkdir start
cd start

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
bin=$1 missing=$2 log=$3
"$bin" "P:$missing" >"$log.out" 2>&1 &
pid=$!
# Wait for the message box, then press Return on it.
win=""
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
  # Under Xvfb every window is the program's: take any named one when the window
  # manager property that names the process is missing.
  [ -n "$win" ] || win=$(xdotool search --onlyvisible --name '.' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "no window appeared" >"$log"
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "status $?" >>"$log"
  exit 0
fi
xdotool getwindowname "$win" >"$log.title" 2>/dev/null || true
sleep 0.3
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key --window "$win" Return 2>/dev/null || true
xdotool key Return 2>/dev/null || true
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "still running after the box was answered" >"$log"
  kill "$pid"
fi
wait "$pid"
echo "status $?" >>"$log"
DRIVE
chmod +x "$work/drive.sh"

xvfb-run -a -s "-screen 0 1280x1024x24" "$work/drive.sh" "$bin" "$work/missing-folder" "$work/result"
cat "$work/result"
status=$(sed -n 's/^status //p' "$work/result")
ok=1
if grep -q -e 'no window' -e 'still running' "$work/result"; then ok=0; fi
if [ -z "$status" ] || [ "$status" = 0 ]; then echo "expected a non-zero exit status"; ok=0; fi
if [ -e "$work/missing-folder" ]; then echo "the missing folder was created"; ok=0; fi
if [ -n "$(ls -A "$work/start")" ]; then echo "files were written in the start folder:"; ls -A "$work/start"; ok=0; fi
if [ $ok = 1 ]; then
  echo "window check (missing data directory): passed (exit status $status, title: $(cat "$work/result.title" 2>/dev/null))"
else
  echo "window check (missing data directory): FAILED"; cat "$work/result.out" 2>/dev/null || true
  exit 1
fi

# ---- 2. A cashier's session on the demo data set ----
for tool in orvel_seed_demo orvel_inspect; do
  if [ ! -x "$bin_dir/$tool" ]; then
    echo "window check (cashier's session): FAILED: $bin_dir/$tool is missing (build it with the program)"
    exit 1
  fi
done
if ! cc -o "$work/x-close-window" "$here/scripts/x-close-window.c" -lX11; then
  echo "window check (cashier's session): FAILED: scripts/x-close-window.c does not build (cc, Xlib)"
  exit 1
fi
mkdir "$work/demo"
if ! env -u ORVEL_DEMO_CASHIER_KEY "$bin_dir/orvel_seed_demo" "$work/demo" >"$work/seed.log" 2>&1; then
  echo "window check (cashier's session): FAILED: the demo data set could not be made:"; cat "$work/seed.log"
  exit 1
fi

# The helpers every window session sources: the outcome, xdotool with a time-out,
# waits for conditions and the read-back of what the program saved. The
# session sets bin, inspect, demo, result, operator, pid and win.
cat >"$work/helpers.sh" <<'HELPERS'
finish() {  # finish <outcome>: the outcome written, the program ended
  echo "$1" >"$result"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    sleep 1
    kill -9 "$pid" 2>/dev/null
  fi
  exit 0
}
fail() {  # fail <what went wrong>: with the windows on the screen and the read-back
  {
    echo "-- windows on the screen:"
    for w in $(timeout 5 xdotool search --onlyvisible --name '.' 2>/dev/null); do
      echo "   $w: $(timeout 5 xdotool getwindowname "$w" 2>/dev/null)"
    done
    declare -F why_more >/dev/null && why_more
    echo "-- orvel_inspect:"
    "$inspect" "$demo" "$operator" 2>&1 | sed 's/^/   /'
  } >"$result.why"
  finish "FAILED: $1"
}
x() { timeout 5 xdotool "$@" 2>/dev/null; }  # xdotool, never for longer than 5 s

# wait_until <seconds> <command...>: true once the command succeeds; false after
# the time or when the program has ended.
wait_until() {
  local tenths=$(($1 * 10)) i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The read-back of what the program saved; the items of a kind, without it.
saved() { "$inspect" "$demo" "$operator" 2>/dev/null; }
items() { saved | sed -n "s/^$1 | //p"; }
# has_event <code>: the month's event log holds an event of the code.
has_event() { items event | awk -F ' [|] ' -v code="$1" '$5 == code { found = 1 } END { exit !found }'; }

main_window() {
  win=$(x search --onlyvisible --name '^Orvel' | head -n 1)
  [ -n "$win" ]
}

typed() {  # typed <text>: the text typed into the program's window, then Enter unless told
  x windowfocus --sync "$win" || true
  x type --delay 40 -- "$1" || fail "xdotool could not type \"$1\""
  [ "${2:-}" = no-enter ] || x key Return || fail "xdotool could not press Enter"
}

# ended_cleanly <what ended it>: the program ends within 30 s with status 0,
# the close event "22" last in the event log and the single-instance marker
# removed.
ended_cleanly() {
  local i status last
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program still runs 30 s after $1"
  wait "$pid"
  status=$?
  pid=""
  [ "$status" = 0 ] || fail "the program ended with status $status after $1"
  last=$(items event | tail -n 1 | awk -F ' [|] ' '{ print $5 }')
  [ "$last" = 22 ] || fail "the event log's last event is \"$last\", not the close \"22\""
  [ -e "$demo/LASTPROCESSID.TXT" ] && fail "LASTPROCESSID.TXT is still there after $1"
  return 0
}

# The basket's line count; the count of rows of a register (1, 2, 3 or 4).
line_count_is() { [ "$(items line | wc -l)" -eq "$1" ]; }
rows_of() { items row | awk -F ' [|] ' -v kind="$1" '$1 == kind' | wc -l; }
window_named() { [ -n "$(x search --onlyvisible --name "$1" | head -n 1)" ]; }
pressed() {  # pressed <key> <window name>: the key on the named window
  local w
  w=$(x search --onlyvisible --name "$2" | head -n 1)
  [ -n "$w" ] || fail "no window \"$2\" for the key $1"
  x windowfocus --sync "$w" || true
  x key "$1" || fail "xdotool could not press $1 on \"$2\""
}

# sell_receipt <item rows> <total>: the basket finished on the receipt
# emulator: Enter on the empty line opens the save dialog, its Enter prints
# the fiscal receipt ("Фискален Бон (Enter)") and the Enter of the tape viewer
# ("Бон - емулация") commits it. The month's registers must then hold the
# document once, under the УНП the basket had ($unp), with the total and that
# many item rows, and the working tables must be empty; $sold receives
# register 3's rows as УНП|code|quantity lines. at_tape_viewer, when the
# session defines it, runs while the viewer is shown.
sell_receipt() {
  local sale
  unp=$(items unp)
  typed ""
  wait_until 10 window_named 'Печат и запис на документа' || fail "Enter on the empty line opened no save dialog within 10 s"
  pressed Return 'Печат и запис на документа'
  wait_until 15 window_named 'Бон - емулация' || fail "the fiscal receipt showed no tape viewer within 15 s"
  if declare -F at_tape_viewer >/dev/null; then at_tape_viewer; fi
  pressed Return 'Бон - емулация'
  committed() { [ "$(rows_of 1)" -ge 1 ] && line_count_is 0; }
  wait_until 15 committed || fail "the receipt was not committed within 15 s (registers 1: $(rows_of 1) rows, basket: $(items line | wc -l) lines)"
  [ "$(rows_of 1)" = 1 ] || fail "register 1 holds $(rows_of 1) rows, not the one document"
  [ "$(rows_of 2)" = 1 ] || fail "register 2 holds $(rows_of 2) payment rows, not 1"
  [ "$(rows_of 3)" = "$1" ] || fail "register 3 holds $(rows_of 3) item rows, not $1"
  sale=$(items row | awk -F ' [|] ' '$1 == 1')
  [ "$(echo "$sale" | awk -F ' [|] ' '{ print $2 }')" = "$unp" ] || fail "register 1's row is not under the УНП $unp: $sale"
  [ "$(echo "$sale" | awk -F ' [|] ' '{ print $12 }')" = "$2" ] || fail "register 1's row does not hold the total $2: $sale"
  sold=$(items row | awk -F ' [|] ' '$1 == 3 { print $2 "|" $4 "|" $6 }')
}
HELPERS

# run_session <what> <what it checked> <session> <arguments...>: the session
# script $work/<session>.sh under Xvfb, its outcome from $work/<session>; on a
# failure what it found and the program's output, and the script fails.
run_session() {
  local what=$1 checked=$2 name=$3 outcome
  shift 3
  timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" "$work/$name.sh" "$@" || true
  outcome=$(cat "$work/$name" 2>/dev/null || echo "FAILED: the session did not finish within 300 s")
  if [ "$outcome" = passed ]; then
    echo "window check ($what): passed ($checked)"
  else
    echo "window check ($what): $outcome"
    cat "$work/$name.why" 2>/dev/null || true
    echo "-- the program's output:"; cat "$work/$name".out* 2>/dev/null || true
    exit 1
  fi
}

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Runs under Xvfb: drives the program through the session and writes the
# outcome into $result ("passed" or "FAILED: ..." and what was found).
set -u
bin=$1 inspect=$2 closer=$3 demo=$4 result=$5
key=1111 operator=1
pid="" win=""

. "$(dirname "$0")/helpers.sh"

# The basket as code|quantity|price|value lines.
basket() { items line | awk -F ' [|] ' '{ print $2 "|" $4 "|" $5 "|" $6 }'; }

# The EAN-13 of a 12-digit text.
ean13() {
  local t=$1 sum=0 i
  for ((i = 0; i < 12; i++)); do sum=$((sum + ${t:i:1} * (i % 2 ? 3 : 1))); done
  echo "$t$(((10 - sum % 10) % 10))"
}

"$bin" "P:$demo" >"$result.out" 2>&1 &
pid=$!
wait_until 20 main_window || fail "the main window did not appear within 20 s"
sleep 0.5

# The log-in.
typed "$key"
wait_until 15 has_event 1 || fail "no log-in (event 1) within 15 s of the cashier's key"
wait_until 5 main_window || fail "the main window went away after the log-in"

# Lines by code, by quantity and code, by barcode (the demo's in-store
# barcodes are 200000, the six-digit code and the check digit).
typed 4
wait_until 10 line_count_is 1 || fail "code 4: the saved basket does not hold 1 line"
typed "3*5"
wait_until 10 line_count_is 2 || fail "3*5: the saved basket does not hold 2 lines"
typed "$(ean13 200000000006)"
wait_until 10 line_count_is 3 || fail "barcode $(ean13 200000000006): the saved basket does not hold 3 lines"
typed 7
wait_until 10 line_count_is 4 || fail "code 7: the saved basket does not hold 4 lines"
# "-" on the current line, the one just added, removes it.
typed - no-enter
wait_until 10 line_count_is 3 || fail "\"-\" on line 4: the saved basket does not hold 3 lines"

expected="000004|1|1.35|1.35
000005|3|2.49|7.47
000006|1|1.29|1.29"
found=$(basket)
[ "$found" = "$expected" ] || fail "the saved basket holds
$found
instead of
$expected"
[ "$(items total)" = "10.11" ] || fail "the saved total is \"$(items total)\", not 10.11"
items document | grep -qE '^[0-9]{7}$' || fail "the saved document number is \"$(items document)\""
items unp | grep -qE '^[0-9A-Z]{8}-0001-[0-9]{7}$' || fail "the saved УНП is \"$(items unp)\""

# The sale finished on the receipt emulator, into registers 1 to 3.
sell_receipt 3 10.11
expected_sold="$unp|000004|1
$unp|000005|3
$unp|000006|1"
[ "$sold" = "$expected_sold" ] || fail "register 3 holds
$sold
instead of
$expected_sold"
[ -e "$demo/PrinterState.txt" ] && fail "PrinterState.txt is still there after the commit"

# The storno of that receipt: Enter on the empty line lists the last days'
# receipts; the keypad keys 7 and 2 move past the list's title, period,
# headings and rule to the receipt, Enter loads it as a storno document, and
# its receipt goes through the save dialog, the reason ("Причина за сторно")
# and the tape viewer into register 4, the storno items, with the receipt's
# УНП and lines.
typed ""
sleep 1
for k in 7 2 2 2 2; do typed "$k" no-enter; done
typed ""
sleep 1
typed ""
wait_until 10 window_named 'Печат и запис на документа' || fail "Enter on the storno document opened no save dialog within 10 s"
pressed Return 'Печат и запис на документа'
wait_until 10 window_named 'Причина за сторно' || fail "the storno receipt asked no reason within 10 s"
pressed Return 'Причина за сторно'
wait_until 15 window_named 'Бон - емулация' || fail "the storno receipt showed no tape viewer within 15 s"
pressed Return 'Бон - емулация'
reversed() { [ "$(rows_of 4)" -ge 3 ] && line_count_is 0; }
wait_until 15 reversed || fail "the storno was not committed within 15 s (register 4: $(rows_of 4) rows)"
stornoed=$(items row | awk -F ' [|] ' '$1 == 4 { print $2 "|" $4 "|" $6 }')
[ "$stornoed" = "$expected_sold" ] || fail "register 4 holds
$stornoed
instead of
$expected_sold"
[ "$(rows_of 1)" = 1 ] || fail "the storno added a sales row: register 1 holds $(rows_of 1) rows"

# "." on the empty line logs out.
typed . no-enter
wait_until 10 has_event 2 || fail "no log-out (event 2) within 10 s of \".\""

# The window closed as by its close button: the full shut-down.
"$closer" "$win" || fail "the close request could not be sent to window $win"
ended_cleanly "its window was asked to close"
finish passed
SESSION
chmod +x "$work/session.sh"

run_session "cashier's session" "log-in, 3 lines by code, quantity and code, barcode, one removed, total 10.11, the receipt through the save dialog and the tape viewer into registers 1 to 3, its storno from the receipt list through the reason into register 4, log-out, close event 22" \
  session "$bin" "$bin_dir/orvel_inspect" "$work/x-close-window" "$work/demo" "$work/session"

# ---- 3. An administrator's session on a fresh demo data set ----
mkdir "$work/demo2"
if ! env -u ORVEL_DEMO_CASHIER_KEY "$bin_dir/orvel_seed_demo" "$work/demo2" >"$work/seed2.log" 2>&1; then
  echo "window check (administrator's session): FAILED: the demo data set could not be made:"; cat "$work/seed2.log"
  exit 1
fi

cat >"$work/admin.sh" <<'ADMIN'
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

"$bin" "P:$demo" >"$result.out" 2>&1 &
pid=$!
wait_until 20 main_window || fail "the main window did not appear within 20 s"
sleep 0.5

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
ADMIN
chmod +x "$work/admin.sh"

run_session "administrator's session" "log-in 246 with today's sums built, F10 and the arrow keys to \"Продажби\" built the receipts view, Alt+X, close event 22" \
  admin "$bin" "$bin_dir/orvel_inspect" "$work/demo2" "$work/admin"

# ---- 4. A cashier set up from the window by the administrator, then his sale ----
mkdir "$work/demo3"
if ! env -u ORVEL_DEMO_CASHIER_KEY "$bin_dir/orvel_seed_demo" "$work/demo3" >"$work/seed3.log" 2>&1; then
  echo "window check (new cashier's sale): FAILED: the demo data set could not be made:"; cat "$work/seed3.log"
  exit 1
fi

cat >"$work/setup.sh" <<'SETUP'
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
field_click() { x mousemove --window "$dialog" "$1" "$2" click 1 || fail "xdotool could not click the editor at $1,$2"; }
gone() { ! window_named "$1"; }

"$bin" "P:$demo" >"$result.out" 2>&1 &
pid=$!
wait_until 20 main_window || fail "the main window did not appear within 20 s"
sleep 0.5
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

# The stock item: "Номенклатури" -> "Стоки"; name (focused), group "Б" from
# its list, price.
open_editor '^Нов запис$' Right Down Down Down Down Down Down Down ||
  fail "\"Номенклатури\" -> \"Стоки\" and \"Добави нов запис\" opened no editor in 3 tries"
into_dialog "$item_name"
field_click 423 106
sleep 1
x key Down Down Return || fail "xdotool could not choose the group"
sleep 0.5
field_click 390 166
into_dialog "$price"
shot i15_stoki
save_dialog
wait_until 15 added STOKI || fail "the stock item was not saved (no event 34 for STOKI) within 15 s"
wait_until 10 gone '^Нов запис$' || fail "the stock editor is still open after its record was saved"

x windowfocus --sync "$win" || true
x key alt+x || fail "xdotool could not press Alt+X"
ended_cleanly "the administrator's Alt+X"

# The new cashier's sale.
operator=$cashier
"$bin" "P:$demo" >"$result.out2" 2>&1 &
pid=$!
wait_until 20 main_window || fail "the main window did not appear again within 20 s"
sleep 0.5
typed "$cashier_key"
wait_until 15 event_of 1 0$cashier || fail "no log-in (event 1) of operator $cashier within 15 s of the key $cashier_key"
wait_until 5 main_window || fail "the main window went away after the cashier's log-in"
typed "$item"
wait_until 10 line_count_is 1 || fail "code $item: the saved basket does not hold 1 line"
found=$(items line | awk -F ' [|] ' '{ print $2 "|" $4 "|" $5 "|" $6 }')
[ "$found" = "$item|1|$price|$price" ] || fail "the saved basket holds \"$found\", not \"$item|1|$price|$price\""
[[ $(items unp) == *-0$cashier-* ]] || fail "the saved УНП \"$(items unp)\" is not of operator $cashier"
at_tape_viewer() { shot i15_sale; }
sell_receipt 1 "$price"
[ "$sold" = "$unp|$item|1" ] || fail "register 3 holds \"$sold\" instead of \"$unp|$item|1\""

typed . no-enter
wait_until 10 event_of 2 0$cashier || fail "no log-out (event 2) of operator $cashier within 10 s of \".\""
"$closer" "$win" || fail "the close request could not be sent to window $win"
ended_cleanly "its window was asked to close"
finish passed
SETUP
chmod +x "$work/setup.sh"

run_session "new cashier's sale" "the administrator added operator 102, his key and stock item 000027 in the record editor, Alt+X; the cashier logged in with 5555 and sold the item into registers 1 to 3, log-out, close event 22" \
  setup "$bin" "$bin_dir/orvel_inspect" "$work/x-close-window" "$work/demo3" "$work/setup" "${ORVEL_WINDOW_SHOTS:-}"
