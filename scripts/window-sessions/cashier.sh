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

# The tape viewer's rows are as tall as their font (Courier New 12 points:
# the monospace face at 16 pixels): the text lines of its list follow each
# other at no less than the face's line height, so no line is cut by the next.
tape_rows_fit() {
  local pitch height
  sleep 1
  window_box 'Бон - емулация'
  screen_shot "$result.tape.png"
  pitch=$(ink_rows "$result.tape.png" "$((box_w - 37))x$((box_h - 84))+$((box_x + 20))+$((box_y + 35))" | line_pitch)
  height=$(font_line_height monospace 16)
  [ -n "$height" ] || fail "ImageMagick gave no line height of the monospace face"
  [ "$pitch" -ge $((height - 1)) ] ||
    fail "the tape viewer's lines follow each other every $pitch pixels, less than the font's line height $height (screen: $result.tape.png)"
}
# The stock list on its own colour ($E0FFF8, RGB F8FFE0) with the selected
# row grey ($BBBBBB) against it: both colours cover a good part of the window.
stock_list_colours() {
  local counts list selected
  screen_shot "$result.stock.png"
  window_box '^Orvel'
  counts=$(convert "$result.stock.png" -crop "${box_w}x${box_h}+${box_x}+${box_y}" +repage -format %c histogram:info:- 2>/dev/null)
  list=$(echo "$counts" | awk '/#F8FFE0/ { print $1 + 0 }')
  selected=$(echo "$counts" | awk '/#BBBBBB/ { print $1 + 0 }')
  [ "${list:-0}" -ge 50000 ] || fail "the stock list shows ${list:-0} pixels of its colour F8FFE0 (screen: $result.stock.png)"
  [ "${selected:-0}" -ge 2000 ] || fail "the stock list's selection shows ${selected:-0} grey BBBBBB pixels (screen: $result.stock.png)"
}

# Esc in the tape viewer: nothing printed, nothing registered, and the
# document keeps its number and УНП for the receipt that is printed next
# (number and unp_before receive them).
tape_escape_keeps_number() {
  number=$(items document) unp_before=$(items unp)
  typed ""
  wait_until 10 window_named 'Печат и запис на документа' || fail "Enter on the empty line opened no save dialog within 10 s"
  pressed Return 'Печат и запис на документа'
  wait_until 15 window_named 'Бон - емулация' || fail "the fiscal receipt showed no tape viewer within 15 s"
  tape_rows_fit
  pressed Escape 'Бон - емулация'
  wait_until 10 eval '! window_named "Бон - емулация"' || fail "Esc left the tape viewer open"
  sleep 1
  [ "$(rows_of 1)" = 0 ] || fail "the receipt closed by Esc was registered: register 1 holds $(rows_of 1) rows"
  line_count_is 3 || fail "the basket holds $(items line | wc -l) lines after Esc in the tape viewer, not 3"
  [ "$(items document)" = "$number" ] || fail "Esc in the tape viewer moved the document number from $number to $(items document)"
  [ "$(items unp)" = "$unp_before" ] || fail "Esc in the tape viewer moved the УНП from $unp_before to $(items unp)"
}
# The stock list: "/" on the empty line shows it on its own colour with the
# selection standing out; the title and the rule are passed over, so five
# Downs reach the fifth stock item (000005), and Enter sells it; "-", "Да"
# to its question and the annulled receipt's tape take the sale away again,
# with nothing registered.
stock_list_chooses() {
  typed / no-enter
  sleep 1
  x key Down Down || fail "xdotool could not move in the stock list"
  sleep 0.5
  stock_list_colours
  x key Down Down Down Return || fail "xdotool could not choose in the stock list"
  wait_until 10 line_count_is 1 || fail "\"/\", five Downs, Enter: the saved basket does not hold 1 line"
  chosen=$(items line | awk -F ' [|] ' '{ print $2 }')
  [ "$chosen" = 000005 ] || fail "\"/\", five Downs, Enter put \"$chosen\" into the basket, not the fifth stock item 000005"
  typed - no-enter
  wait_until 10 window_named 'Внимание! Анулиране!' || fail "\"-\" on the basket's only line asked no question within 10 s"
  pressed Return 'Внимание! Анулиране!'
  wait_until 15 window_named 'Бон - емулация' || fail "the annulled sale showed no tape viewer within 15 s"
  pressed Return 'Бон - емулация'
  wait_until 10 line_count_is 0 || fail "the annulled sale left the saved basket with $(items line | wc -l) lines"
  [ "$(rows_of 1)" = 1 ] || fail "the annulled sale was registered: register 1 holds $(rows_of 1) rows"
}

start_program "$result.out"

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

tape_escape_keeps_number

# The sale finished on the receipt emulator, into registers 1 to 3, under
# the same number.
sell_receipt 3 10.11
[ "$unp" = "$unp_before" ] || fail "the receipt printed after Esc is under the УНП $unp, not $unp_before"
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

stock_list_chooses

# An A4 invoice for a client. The client is made on the client card (F5):
# "Създай нов", the name and the ЕИК, "Запис", "Да". The save dialog's
# "Фактура А4" asks the recipient (Enter takes the proposal) and writes
# INVOICEDATA\INVOICE.HTML, which must hold the invoice's number whether or
# not the desktop has a program to open it (CI has no xdg-open); the fiscal
# receipt commits the invoice with its number into register 1. The buttons
# are clicked at their places in their forms, which have fixed sizes.
clicked() {  # clicked <window name> <x> <y>: a click at that place in the named window
  local w
  w=$(x search --onlyvisible --name "$1" | head -n 1)
  [ -n "$w" ] || fail "no window \"$1\" to click in"
  x mousemove --window "$w" "$2" "$3" click 1 || fail "xdotool could not click in \"$1\""
  sleep 0.5
}
gone() { ! window_named "$1"; }
page=$demo/INVOICEDATA/INVOICE.HTML
a4_invoice_session() {
  local invoice
  typed 4
  wait_until 10 line_count_is 1 || fail "code 4 for the invoice: the saved basket does not hold 1 line"
  x windowfocus --sync "$win" || true
  x key F5 || fail "xdotool could not press F5"
  wait_until 10 window_named 'Клиенти' || fail "F5 opened no client card within 10 s"
  clicked 'Клиенти' 504 491                                # "Създай нов"
  clicked 'Клиенти' 358 53                                 # the name
  x type --delay 40 -- "FIRMA OOD" || fail "xdotool could not type the client's name"
  clicked 'Клиенти' 293 173                                # the ЕИК
  x type --delay 40 -- 121212121 || fail "xdotool could not type the client's ЕИК"
  clicked 'Клиенти' 551 451                                # "Запис"
  clicked 'Клиенти' 70 491                                 # "Да"
  wait_until 10 gone 'Клиенти' || fail "the client card did not close with \"Да\""

  unp=$(items unp)
  typed ""
  wait_until 10 window_named 'Печат и запис на документа' || fail "the invoice's sale opened no save dialog within 10 s"
  clicked 'Печат и запис на документа' 132 240             # "Фактура А4"
  wait_until 10 window_named 'Получател по фактурата' || fail "\"Фактура А4\" asked no recipient within 10 s (is the client on the document?)"
  pressed Return 'Получател по фактурата'
  wait_until 15 gone 'Получател по фактурата' || fail "the recipient question stayed open"
  sleep 1
  pressed Return 'Печат и запис на документа'
  wait_until 15 window_named 'Бон - емулация' || fail "the invoice's receipt showed no tape viewer within 15 s"
  pressed Return 'Бон - емулация'
  invoiced() { [ "$(rows_of 1)" -ge 2 ] && line_count_is 0; }
  wait_until 15 invoiced || fail "the invoice was not committed within 15 s (register 1: $(rows_of 1) rows)"
  invoice=$(items row | awk -F ' [|] ' -v unp="$unp" '$1 == 1 && $2 == unp { print $13 }')
  echo "$invoice" | grep -qE '^ф\.[0-9]{10}$' || fail "register 1 holds the invoice number \"$invoice\" for $unp"
  digits=${invoice#*.}
  [ -f "$page" ] || fail "no $page after the A4 invoice"
  grep -q "$digits" "$page" || fail "$page does not hold the invoice's number $digits"
}
a4_invoice_session

# The credit note of that invoice: "Фак." (the last button of the row, found
# on the screen as the right end of the buttons' ink) and its second item
# list the invoices; the keypad keys 7 and 2 move past the headings and rule
# to the invoice, Enter loads it, and the save dialog's "Кредитно А4" (where
# "Фактура А4" was) makes the credit note's page before its storno receipt
# goes through the reason and the tape viewer into register 4.
credit_note_session() {
  local shot=$result.buttons.png bbox right top height before
  before=$(rows_of 4)
  screen_shot "$shot"
  bbox=$(convert "$shot" -crop 1000x56+0+62 +repage -colorspace gray -threshold 20% -format '%@' info: 2>/dev/null)
  [[ "$bbox" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no buttons found on the screen (\"$bbox\")"
  right=$((BASH_REMATCH[3] + BASH_REMATCH[1])) top=$((62 + BASH_REMATCH[4])) height=${BASH_REMATCH[2]}
  x mousemove "$((right - 12))" "$((top + height / 2))" click 1 || fail "xdotool could not click \"Фак.\""
  wait_until 10 menu_open || fail "\"Фак.\" opened no menu within 10 s"
  x key Down Down Return || fail "xdotool could not choose the credit note in the invoice menu"
  sleep 1
  for k in 7 2 2; do typed "$k" no-enter; done
  typed ""
  sleep 1
  [ "$(items document)" != "" ] || fail "the invoice was not loaded as a credit note"
  typed ""
  wait_until 10 window_named 'Печат и запис на документа' || fail "the credit note opened no save dialog within 10 s"
  clicked 'Печат и запис на документа' 132 240             # "Кредитно А4"
  wait_until 10 window_named 'Получател по кредитното известие' || fail "\"Кредитно А4\" asked no recipient within 10 s"
  pressed Return 'Получател по кредитното известие'
  wait_until 15 gone 'Получател по кредитното известие' || fail "the credit note's recipient question stayed open"
  sleep 1
  iconv -f CP1251 -t UTF-8 "$page" | grep -q 'КРЕДИТНО ИЗВЕСТИЕ' || fail "$page is not the credit note's page"
  iconv -f CP1251 -t UTF-8 "$page" | grep -q "ф.$digits" || fail "the credit note's page does not name the invoice ф.$digits"
  pressed Return 'Печат и запис на документа'
  wait_until 10 window_named 'Причина за сторно' || fail "the credit note's storno receipt asked no reason within 10 s"
  pressed Return 'Причина за сторно'
  wait_until 15 window_named 'Бон - емулация' || fail "the credit note's storno receipt showed no tape viewer within 15 s"
  pressed Return 'Бон - емулация'
  credited() { [ "$(rows_of 4)" -gt "$before" ] && line_count_is 0; }
  wait_until 15 credited || fail "the credit note was not committed within 15 s (register 4: $(rows_of 4) rows)"
  [ "$(items row | awk -F ' [|] ' -v unp="$unp" '$1 == 4 && $2 == unp' | wc -l)" = 1 ] ||
    fail "register 4 does not hold the invoice's one line once under its УНП $unp"
}
credit_note_session

# A payment above the cash maximum (5000 in the demo's payment kinds): the
# save dialog's Enter on "Фискален Бон" must answer with one box, the
# self-closing "Грешка" with the reason (ERROR.TXT holds its text), and no
# modal message box beside it; the amount typed at once, while the box is up,
# must replace the refused one, so that the next two Enters print the receipt.
refused_payment_session() {
  local before error box
  before=$(rows_of 1)
  typed 4
  wait_until 10 line_count_is 1 || fail "code 4 for the refused payment: the saved basket does not hold 1 line"
  typed ""
  wait_until 10 window_named 'Печат и запис на документа' || fail "the refused payment's sale opened no save dialog within 10 s"
  clicked 'Печат и запис на документа' 188 164             # the paid amount
  x key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace || fail "xdotool could not empty the paid amount"
  x type --delay 40 -- 6000 || fail "xdotool could not type the paid amount"
  pressed Return 'Печат и запис на документа'
  pressed Return 'Печат и запис на документа'
  wait_until 10 window_named '^Грешка$' || fail "the payment of 6000 in cash showed no \"Грешка\" box within 10 s"
  error=$(iconv -f CP1251 -t UTF-8 "$demo/ERROR.TXT" 2>/dev/null | tr -d '\r')
  [ "$error" = "Грешка - Тази стойност за плащане е недопустима: 6000 - максимумът е 5000" ] ||
    fail "ERROR.TXT holds \"$error\", not the refusal of 6000 against the maximum 5000"
  [ "$(x search --onlyvisible --name '^Orvel' | wc -l)" = 1 ] || fail "a message box stands beside the \"Грешка\" box"
  box=$(x search --onlyvisible --name '^Грешка$' | head -n 1)
  x windowfocus --sync "$box" || true
  x type --delay 40 -- 20 || fail "xdotool could not type the corrected amount"
  sleep 0.5
  pressed Return 'Печат и запис на документа'
  pressed Return 'Печат и запис на документа'
  wait_until 15 window_named 'Бон - емулация' || fail "the amount 20 typed while the \"Грешка\" box was up did not replace 6000: no tape viewer within 15 s"
  pressed Return 'Бон - емулация'
  paid() { [ "$(rows_of 1)" -gt "$before" ] && line_count_is 0; }
  wait_until 15 paid || fail "the receipt paid with 20 was not committed within 15 s"
}
refused_payment_session

# Cash in and out ("n" on the empty line, the amount asked): the sale screen's
# labels name the direction, so the withdrawal's client label ("(2) СЛУЖЕБЕН
# ИЗНОС") is wider on the screen than the deposit's ("(2) СЛУЖЕБЕН ВНОС");
# each goes through the save dialog's "Служебно въведени/изведени" and the
# tape viewer, and its service sum leaves the working tables.
client_label_width() {  # the ink width of the client label's row, right of the cashier's name
  local shot=$result.cash$1.png bbox
  screen_shot "$shot"
  bbox=$(convert "$shot" -crop 800x26+300+30 +repage -colorspace gray -threshold 50% -negate -format '%@' info: 2>/dev/null)
  [[ "$bbox" =~ ^([0-9]+)x ]] || fail "no client label found on the screen (\"$bbox\", screen: $shot)"
  echo "${BASH_REMATCH[1]}"
}
cash_movement() {  # cash_movement <amount>: the movement made, its label measured into $width, and finished
  typed n
  wait_until 10 window_named 'бройка' || fail "\"n\" asked no amount within 10 s"
  pressed BackSpace 'бройка'
  x type --delay 40 -- "$1" || fail "xdotool could not type the amount $1"
  x key Return || fail "xdotool could not press Enter"
  moving() { [ -n "$(items service)" ]; }
  wait_until 10 moving || fail "the cash movement of $1: the working tables hold no service sum"
  [ "$(items service)" = "$(printf '%.2f' "$1")" ] || fail "the cash movement of $1 holds the service sum \"$(items service)\""
  sleep 1
  width=$(client_label_width "$1")
  typed ""
  wait_until 10 window_named 'Печат и запис на документа' || fail "the cash movement of $1 opened no save dialog within 10 s"
  pressed Return 'Печат и запис на документа'
  wait_until 15 window_named 'Бон - емулация' || fail "the cash movement of $1 showed no tape viewer within 15 s"
  pressed Return 'Бон - емулация'
  wait_until 15 eval '! moving' || fail "the cash movement of $1 was not finished within 15 s (service sum: $(items service))"
}
cash_movement 50
deposit=$width
cash_movement -20
[ "$width" -ge $((deposit + 8)) ] ||
  fail "the withdrawal's client label is $width pixels wide against the deposit's $deposit: not labelled СЛУЖЕБЕН ИЗНОС (screens: $result.cash50.png, $result.cash-20.png)"

# "." on the empty line logs out.
typed . no-enter
wait_until 10 has_event 2 || fail "no log-out (event 2) within 10 s of \".\""

# The window closed as by its close button: the full shut-down.
"$closer" "$win" || fail "the close request could not be sent to window $win"
ended_cleanly "its window was asked to close"
finish passed
