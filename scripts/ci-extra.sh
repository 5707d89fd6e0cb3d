#!/usr/bin/env bash
# CI, after the tests: the benchmarks and the fuzz targets.
#
# 1. Builds bench/ (ORVEL_BENCH=ON) into build-bench/ and runs every benchmark
#    program once; each prints its results, and one that ends with a non-zero
#    status (a missed bar) fails the script, except a missed bar of the
#    benchmarks listed in bars_not_yet_met below, which is reported only.
# 2. When clang++ is there, builds the libFuzzer targets of fuzz/ into
#    build-fuzz/ (clang, sanitizers, no tests) and runs each for
#    ORVEL_FUZZ_SECONDS (20) seconds, all at once; a crash, a hang or a failed
#    check fails the script, and the input that caused it is kept in
#    build-fuzz/artifacts/. The corpora stay in build-fuzz/corpus/, so a later
#    run on the same tree starts from what an earlier one found.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${ORVEL_FUZZ_SECONDS:-20}
status=0

targets_of() {  # the program names of the sources $1/*$2.cpp
  local f
  for f in "$1"/*"$2".cpp; do [ -e "$f" ] && basename "$f" .cpp; done
}

# ---- Benchmarks ----
bench_dir="$here/build-bench"
mapfile -t benches < <(targets_of "$here/bench" _bench)
echo "== Building the benchmarks in $bench_dir"
cmake -S "$here" -B "$bench_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_BENCH=ON \
      -DORVEL_TESTS=OFF >/dev/null
cmake --build "$bench_dir" -j "$jobs" --target "${benches[@]}"
with_display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  with_display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
# Benchmarks whose bar is not met on every run yet: their figures and a missed
# bar are printed, but only a benchmark that could not run fails the script.
# Each is to leave this list once its bar holds.
bars_not_yet_met=""
for b in "${benches[@]}"; do
  echo "== $b"
  b_status=0
  "${with_display[@]}" "$bench_dir/bench/$b" --benchmark_color=false || b_status=$?
  if [ "$b_status" = 1 ] && [[ "$bars_not_yet_met" == *" $b "* ]]; then
    echo "!! $b missed its bar (not yet met; reported only)" >&2
  elif [ "$b_status" != 0 ]; then
    echo "!! $b failed" >&2
    status=1
  fi
done

# ---- Fuzz targets ----
clang=""
for c in clang++ clang++-14; do
  if command -v "$c" >/dev/null 2>&1; then clang=$c; break; fi
done
if [ -z "$clang" ]; then
  echo "== No clang++: the fuzz targets are skipped"
  exit "$status"
fi

fuzz_dir="$here/build-fuzz"
mapfile -t fuzzers < <(targets_of "$here/fuzz" _fuzz)
echo "== Building the fuzz targets in $fuzz_dir with $clang"
cmake -S "$here" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clang" \
      -DORVEL_FUZZ=ON -DORVEL_SANITIZE=ON -DORVEL_TESTS=OFF >/dev/null
cmake --build "$fuzz_dir" -j "$jobs" --target "${fuzzers[@]}"

# Seeds of well-formed files, so that the short runs start from inputs of the
# shape each reader expects. Written only into an empty corpus.
seed() {  # seed <target> <name> <bytes (printf format)>
  printf "$3" >"$fuzz_dir/corpus/$1/seed-$2"
}
repeat() {  # the text $2 $1 times
  local i out=""
  for ((i = 0; i < $1; i++)); do out+=$2; done
  printf '%s' "$out"
}
write_seeds() {
  local t=$1
  case $t in
    format_file_fuzz)
      seed "$t" flags '12 ^18\r\n5\r\n7\r\n'
      seed "$t" junk '12\r\n\r\nx\r\n-3\r\n0\r\n250\r\n 7 \r\n8\n9\r'
      seed "$t" widths-text '7 ^22,43,10,28\r\n2\r\n'
      seed "$t" columns-180 "$(repeat 180 '1\r\n')"
      seed "$t" columns-181 "$(repeat 181 '1\r\n')"
      seed "$t" record-2241 "$(repeat 9 '249\r\n')"
      ;;
    table_file_fuzz)
      # Records of the plain table (18 bytes) and of the stock table (126).
      seed "$t" records "$(repeat 14 "$(printf '%-5s%-10s%-3s' 00001 'ITEM 1' 1.0)")"
      seed "$t" stock "$(repeat 4 "$(printf '%-7s%-43s%-10s%-28s%-2s%-12s%-12s%-12s' 000001 'ITEM' '    1.00' 3800000000017 1 01.01.2024 '' '')")"
      ;;
    menu_definition_fuzz)
      # The first byte chooses the builder: even the menu bar, odd a popup.
      seed "$t" menu-bar '\x00menu -\n\nmenu A (1)\nmenu B (1,1) X; 114\nmenu C (1,2,0)\nmenu D (1,2,1) Y; 88 , ALT\nmenu (1,2,2)\nmenu (1,3)\n'
      seed "$t" popup '\x01A (1) W; 67, CTRL\n- (2);\nB (3,0)\nC (3,1) X;\n:comment\n'
      ;;
    input_line_fuzz)
      # Keys typed on the sale screen (a byte per key; see the target's head:
      # after a key that opens a dialog, the bytes that answer it).
      seed "$t" codes '4\r5\r3*6\r12\r2000000000046\r'
      seed "$t" quantities '0.125*5\r2 4\r2.5*12\r3*\r'
      seed "$t" steps '4\r6\r+\x14+-\x7f\x01-\x01'
      seed "$t" new-quantity-and-value '5\rq\x0a2.5\r4\ra\x0a47.'
      seed "$t" service-cash 'n\x13-10.005+q-\x01'
      seed "$t" discount '4\r12\r\x03\x0d10\r\x03\x00'
      seed "$t" stock-list '/\x02\x0d\xc2\xce\xc4\xc0\r+\r\x1b'
      seed "$t" commands 'M12\rP3001\rK0\rK5\r4\r.\r'
      ;;
    vdisk_state_fuzz)
      # A state image (plain payload) of one table A.TLK: 3-byte records 0 and 1.
      seed "$t" one-table '\x40\x42\x0f\x00\x3e\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x05A.TLK\x00\x00\x00\x00\x06\x00\x00\x00      \x00\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x05A.TLK\x01\x00\x00\x00'
      ;;
  esac
}

# A target's run time limit per input: the input line's longest inputs (a
# basket of 180 lines) take longer than a file reader's.
input_timeout() {
  case $1 in
    input_line_fuzz) echo 30 ;;
    *) echo 10 ;;
  esac
}

echo "== Running each fuzz target for $fuzz_seconds seconds"
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$fuzz_dir/artifacts"
pids=()
for t in "${fuzzers[@]}"; do
  mkdir -p "$fuzz_dir/corpus/$t"
  [ -z "$(ls -A "$fuzz_dir/corpus/$t")" ] && write_seeds "$t"
  "$fuzz_dir/fuzz/$t" "$fuzz_dir/corpus/$t" -max_total_time="$fuzz_seconds" -timeout="$(input_timeout "$t")" \
      -print_final_stats=1 -artifact_prefix="$fuzz_dir/artifacts/$t-" >"$fuzz_dir/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!fuzzers[@]}"; do
  t=${fuzzers[$i]}
  if wait "${pids[$i]}"; then
    echo "-- $t: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$fuzz_dir/$t.log" | tail -1)"
  else
    echo "!! $t failed; its log ($fuzz_dir/$t.log) ends:" >&2
    tail -n 60 "$fuzz_dir/$t.log" >&2
    status=1
  fi
done
exit "$status"
