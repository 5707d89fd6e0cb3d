#!/usr/bin/env bash
# Starts the real program under Xvfb with a data-directory key that names a missing
# folder, answers its message box with xdotool, and checks that the program ended
# with a non-zero status and touched nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/orvel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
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
  echo "window check: passed (exit status $status, title: $(cat "$work/result.title" 2>/dev/null))"
else
  echo "window check: FAILED"; cat "$work/result.out" 2>/dev/null || true
  exit 1
fi
