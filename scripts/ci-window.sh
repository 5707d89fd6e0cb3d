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
#    again with "-"; the receipt through the save dialog to the tape viewer,
#    whose text lines must follow each other at no less than its font's line
#    height, and its Esc, which must register nothing and leave the document
#    number and УНП as they were; the receipt then printed under them through
#    the save dialog and the tape viewer; its storno chosen from the list of
#    the last days' receipts (Enter on the empty line) and printed with its
#    reason into the storno items; the stock list ("/") on its own colour
#    with a grey selection, five Downs and Enter selling the fifth stock item,
#    and that sale annulled with nothing registered; a client made on the
#    client card and an A4 invoice for it ("Фактура А4", INVOICE.HTML with its
#    number), then its credit note from "Фак." through "Кредитно А4" into the
#    storno items under the invoice's УНП; a cash payment of 6000 above the
#    cash maximum refused by one "Грешка" box (its reason in ERROR.TXT, no
#    message box beside it) and the amount typed while it is up taking the
#    refused one's place, so the receipt is printed; a cash deposit of 50 and
#    a withdrawal of -20, whose client label must be the wider (СЛУЖЕБЕН ИЗНОС
#    against СЛУЖЕБЕН ВНОС); "." on the empty line logs out; the window is asked to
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
#    bring it back); F3 and Enter in the period dialog must build it again,
#    and so must Alt+R and Alt+Р (Latin and Cyrillic) with Down, Down and
#    Enter; Alt+X asks "Изход" first, which Escape declines with the program
#    left running; Alt+X answered with Enter ends the program with status 0,
#    the close event
#    "22" last in the event log and the single-instance marker removed.
# 4. An administrator sets up a new cashier from the window, and the cashier
#    sells: on a fresh demo data directory the administrator (246) opens
#    "Номенклатури" -> "Оператори" from the menu bar, presses "Добави нов
#    запис" and saves a cashier (role 1) by name; opens "Настройки" ->
#    "Входни ключове" and saves the key 5555 for him; opens "Номенклатури" ->
#    "Стоки" and fills a new item by the keyboard alone (the name, Tab, the
#    group by the arrows, Tab, Tab, the price, Tab, Tab and Enter on
#    "Запис"); Alt+X and its question answered "Да". Each save must leave its "34" event naming the table in
#    the event log, and the item's group and unit must stand in the cashier's
#    basket line. The program
#    is started again, the new cashier logs in with 5555, sells the new item
#    by its code on the receipt emulator, and registers 1 to 3 must hold that
#    one document under his УНП; "." logs him out and the window is closed.
#    With ORVEL_WINDOW_SHOTS set to a folder, the editor of each table and the
#    sale are saved there as PNG screenshots (xwd and convert).
#
# Each check's driving runs under Xvfb from a script of its own in
# scripts/window-sessions/ (missing-data-dir.sh, cashier.sh, admin.sh,
# new-cashier.sh; helpers.sh holds what the last three share); this script
# prepares their data directories, runs them and reports their outcomes.
#
# Any mismatch fails the script with a message that says what was expected and
# what was found; every wait has a time-out, so nothing hangs.
#
#   scripts/ci-window.sh [PROGRAM]     (build/orvel; orvel_seed_demo and
#                                       orvel_inspect are taken from its folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sessions=$here/scripts/window-sessions
bin=${1:-$here/build/orvel}
bin_dir=$(cd "$(dirname "$bin")" && pwd)
bin=$bin_dir/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ---- 1. A missing data directory ----
mkdir start
cd start

xvfb-run -a -s "-screen 0 1280x1024x24" "$sessions/missing-data-dir.sh" "$bin" "$work/missing-folder" "$work/result"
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

# run_session <what> <what it checked> <session> <arguments...>: the session
# script $sessions/<session>.sh under Xvfb, its outcome from $work/<session>; on a
# failure what it found and the program's output, and the script fails.
# Each session's X server takes a display number of its own (the first free
# one from a base that moves on with each session): a server just closed may
# still be going away as the next starts, and one that took its number could
# lose its socket to the old server's clean-up.
xvfb_base=110
run_session() {
  local what=$1 checked=$2 name=$3 outcome
  shift 3
  xvfb_base=$((xvfb_base + 5))
  timeout 300 xvfb-run -a -n "$xvfb_base" -s "-screen 0 1280x1024x24" "$sessions/$name.sh" "$@" || true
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

run_session "cashier's session" "log-in, 3 lines by code, quantity and code, barcode, one removed, total 10.11, the tape viewer's rows as tall as its font, its Esc leaving the number and УНП, the receipt through the save dialog and the tape viewer into registers 1 to 3 under them, its storno from the receipt list through the reason into register 4, the stock list's colours and fifth item, an A4 invoice for a new client and its A4 credit note into register 4, a refused cash payment in one box with the amount typed under it taken, a deposit and a withdrawal labelled by their direction, log-out, close event 22" \
  cashier "$bin" "$bin_dir/orvel_inspect" "$work/x-close-window" "$work/demo" "$work/cashier"

# ---- 3. An administrator's session on a fresh demo data set ----
mkdir "$work/demo2"
if ! env -u ORVEL_DEMO_CASHIER_KEY "$bin_dir/orvel_seed_demo" "$work/demo2" >"$work/seed2.log" 2>&1; then
  echo "window check (administrator's session): FAILED: the demo data set could not be made:"; cat "$work/seed2.log"
  exit 1
fi

run_session "administrator's session" "log-in 246 with today's sums built, F10 and the arrow keys to \"Продажби\" built the receipts view, its period dialog accepted by Enter, Alt+R and Alt+Р to it again, Alt+X declined, then accepted, close event 22" \
  admin "$bin" "$bin_dir/orvel_inspect" "$work/demo2" "$work/admin"

# ---- 4. A cashier set up from the window by the administrator, then his sale ----
mkdir "$work/demo3"
if ! env -u ORVEL_DEMO_CASHIER_KEY "$bin_dir/orvel_seed_demo" "$work/demo3" >"$work/seed3.log" 2>&1; then
  echo "window check (new cashier's sale): FAILED: the demo data set could not be made:"; cat "$work/seed3.log"
  exit 1
fi

run_session "new cashier's sale" "the administrator added operator 102, his key and stock item 000027 in the record editor (the item by Tab and the arrows alone), Alt+X; the cashier logged in with 5555 and sold the item into registers 1 to 3, log-out, close event 22" \
  new-cashier "$bin" "$bin_dir/orvel_inspect" "$work/x-close-window" "$work/demo3" "$work/new-cashier" "${ORVEL_WINDOW_SHOTS:-}"
