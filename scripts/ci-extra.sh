#!/usr/bin/env bash
# CI, after the tests: the benchmarks and the fuzz targets.
#
# 1. Builds bench/ (ORVEL_BENCH=ON) into build-bench/ and runs every benchmark
#    program once; each prints its results, and one that ends with a non-zero
#    status (a missed bar) fails the script.
# 2. When clang++ is there, builds the libFuzzer targets of fuzz/ into
#    build-fuzz/ (clang, sanitizers, no tests) and runs each for
#    ORVEL_FUZZ_SECONDS (20) seconds, all at once, from the seed corpus
#    committed in fuzz/corpus/<target>/ (fuzz/seed_corpus.cpp makes it); a
#    crash, a hang or a failed check fails the script, and the input that
#    caused it is kept in build-fuzz/artifacts/. What the runs find goes into
#    build-fuzz/corpus/, so a later run on the same tree starts from it too.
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
# Every bar is decided on the median of the ratios of several rounds, in each
# of which the bar's two sides ran back to back (bench/bench_support.h): a
# moment of load on the machine moves the median by one round at most.
for b in "${benches[@]}"; do
  echo "== $b"
  b_status=0
  "${with_display[@]}" "$bench_dir/bench/$b" --benchmark_color=false || b_status=$?
  if [ "$b_status" != 0 ]; then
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

# A target's run time limit per input: the input line's longest inputs (a
# basket of 180 lines) take longer than a file reader's.
input_timeout() {
  case $1 in
    input_line_fuzz) echo 30 ;;
    *) echo 10 ;;
  esac
}
# A target's own options. The input line: inputs up to 1024 bytes (the 400 keys
# it presses and the answers of the dialogs they open), and the plain power
# schedule: its runs touch some 60,000 coverage features, and the entropic
# schedule's bookkeeping of them costs more than the run itself.
target_options() {
  case $1 in
    input_line_fuzz) echo -max_len=1024 -entropic=0 ;;
  esac
}

echo "== Running each fuzz target for $fuzz_seconds seconds"
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$fuzz_dir/artifacts"
pids=()
for t in "${fuzzers[@]}"; do
  mkdir -p "$fuzz_dir/corpus/$t"
  # New inputs go into the first folder only; the seeds stay as committed.
  seeds=()
  [ -d "$here/fuzz/corpus/$t" ] && seeds=("$here/fuzz/corpus/$t")
  read -ra options <<<"$(target_options "$t")"
  "$fuzz_dir/fuzz/$t" "$fuzz_dir/corpus/$t" "${seeds[@]}" -max_total_time="$fuzz_seconds" \
      -timeout="$(input_timeout "$t")" "${options[@]}" -print_final_stats=1 \
      -artifact_prefix="$fuzz_dir/artifacts/$t-" >"$fuzz_dir/$t.log" 2>&1 &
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
