#!/usr/bin/env bash
# Runs under Xvfb: the program started on a data-directory key that names a
# missing folder; its message box is answered with Enter. Writes into $log
# what went wrong, if anything, and the exit status; the window's title into
# $log.title and the program's output into $log.out.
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
