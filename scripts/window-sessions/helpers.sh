# Sourced by the window sessions of scripts/ci-window.sh: the outcome, xdotool
# with a time-out, waits for conditions and the read-back of what the program
# saved. The session sets bin, inspect, demo, result, operator, pid and win.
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
# display_answers: the session's X server takes a client (xvfb-run hands over
# a server that has started, but on a busy machine it has been seen to refuse
# the program's connection for a moment after).
display_answers() { x getdisplaygeometry >/dev/null; }
start_program() {  # start_program <output file> [again]: the program on $demo, its main window shown
  local i
  for ((i = 0; i < 100; i++)); do display_answers && break; sleep 0.1; done
  display_answers || fail "the X server at $DISPLAY did not answer within 10 s"
  "$bin" "P:$demo" >"$1" 2>&1 &
  pid=$!
  if ! wait_until 20 main_window; then
    # A program that found no display, on a server that answers again, is
    # started once more (its first output kept above the second's).
    if ! kill -0 "$pid" 2>/dev/null && grep -q "no display" "$1" && display_answers; then
      echo "-- started again: the X server had refused the program" >>"$1"
      "$bin" "P:$demo" >>"$1" 2>&1 &
      pid=$!
      wait_until 20 main_window || fail "the main window did not appear${2:+ $2} within 20 s, started twice"
    else
      fail "the main window did not appear${2:+ $2} within 20 s"
    fi
  fi
  sleep 0.5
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

# alt_x_answered <key> <what>: Alt+X on the main window asks in the window
# "Изход" whether to close the program; the key answers it (Return "Да",
# Escape "Отказ") and the question must go away.
alt_x_answered() {
  x windowfocus --sync "$win" || true
  x key alt+x || fail "xdotool could not press Alt+X"
  wait_until 10 window_named '^Изход$' || fail "Alt+X asked no question (no window \"Изход\") within 10 s${2:-}"
  pressed "$1" '^Изход$'
  wait_until 10 eval '! window_named "^Изход\$"' || fail "$1 left the question of Alt+X open${2:-}"
}

# The basket's line count; the count of rows of a register (1, 2, 3 or 4).
line_count_is() { [ "$(items line | wc -l)" -eq "$1" ]; }
rows_of() { items row | awk -F ' [|] ' -v kind="$1" '$1 == kind' | wc -l; }
# A menu of the program is open: FLTK shows a menu (the bar's title box, its
# list, a popup) in windows of its own without a name, made when it opens
# and gone when it closes.
menu_open() { xwininfo -root -children 2>/dev/null | grep -qE '\(has no name\): \(\)  [0-9]{2,}x[0-9]{2,}'; }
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

# screen_shot <file>: the whole screen as a PNG.
screen_shot() {
  xwd -root -silent -display "$DISPLAY" 2>/dev/null | convert xwd:- "png:$1" 2>/dev/null ||
    fail "the screen could not be saved as $1 (xwd, convert)"
}
# window_box <window name>: sets box_x, box_y, box_w and box_h to the named
# window's place and size on the screen.
window_box() {
  local HEIGHT WIDTH X Y SCREEN WINDOW w
  w=$(x search --onlyvisible --name "$1" | head -n 1)
  [ -n "$w" ] || fail "no window \"$1\" to measure"
  eval "$(x getwindowgeometry --shell "$w")" || fail "no geometry of the window \"$1\""
  box_x=$X box_y=$Y box_w=$WIDTH box_h=$HEIGHT
}
# ink_rows <png> <w>x<h>+<x>+<y>: the pixel rows (from the region's top) of
# the region that hold ink: darker than its lightest row, the background.
ink_rows() {
  convert "$1" -crop "$2" +repage -colorspace gray -scale '1x!' -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,\([0-9]*\): *(\([0-9.]*\).*/\1 \2/p' |
    awk '{ y[NR] = $1; v[NR] = $2; if ($2 > bg) bg = $2 } END { for (i = 1; i <= NR; i++) if (v[i] < bg - 4) print y[i] }'
}
# line_pitch: the commonest distance between the tops of the text lines whose
# ink rows ink_rows gave on stdin; 0 for fewer than three lines.
line_pitch() {
  awk 'NR > 1 && $1 != last + 1 { tops[++n] = $1 } NR == 1 { tops[++n] = $1 } { last = $1 }
       END { for (i = 2; i <= n; i++) count[tops[i] - tops[i - 1]]++
             best = 0; for (d in count) if (count[d] > count[best] || (count[d] == count[best] && d + 0 < best + 0)) best = d
             print (n < 3 ? 0 : best) }'
}
# font_line_height <fontconfig face> <pixels>: the line height (ascent and
# descent) of the face at that pixel size, as ImageMagick lays a line out.
font_line_height() {
  local file
  file=$(fc-match -f '%{file}' "$1" 2>/dev/null)
  [ -n "$file" ] || fail "fontconfig finds no face for \"$1\""
  convert -font "$file" -pointsize "$2" -density 72 label:'Йру' -format '%h' info: 2>/dev/null
}
