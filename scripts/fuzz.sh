#!/bin/sh
# Builds the libFuzzer targets with clang (address, undefined and leak checks) in build-fuzz
# and runs each for a bounded time, starting from the seed corpora the project generates.
# Fails (non-zero status) on any crash, failed check, leak, timeout (an input running for
# more than 5 s) or sanitizer report; the input that did it is kept in build-fuzz/fuzz-artifacts
# and can be replayed with `build-fuzz/fuzz/TARGET_fuzzer FILE`.
#
#   scripts/fuzz.sh                       about 180 s in all, shared by the five targets
#   FUZZ_TOTAL_SECONDS=90 scripts/fuzz.sh   about 90 s in all, shared the same way
#   FUZZ_SECONDS=3600 scripts/fuzz.sh     a long run, by hand (seconds for each target)
#   FUZZ_FORK=4 FUZZ_SECONDS=3600 scripts/fuzz.sh   the same on 4 worker processes
#   FUZZ_TARGETS="clip putimage" scripts/fuzz.sh    some targets only
#
# The corpus each target grows is kept in build-fuzz/fuzz-corpus/TARGET, so the next run
# starts where this one ended. An input that once broke something belongs in the regression
# table, tests/program/fuzz_regressions_test.cpp.
set -eu
cd "$(dirname "$0")/.."
targets=${FUZZ_TARGETS:-clip clip_commands bitmap putimage picture}
# Without FUZZ_SECONDS the time in all (three minutes unless told) is shared out.
count=$(echo $targets | wc -w)
seconds=${FUZZ_SECONDS:-$((${FUZZ_TOTAL_SECONDS:-180} / count))}
fork=${FUZZ_FORK:-0}
build=build-fuzz

cmake -S . -B "$build" -DFUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
for target in $targets; do set -- "$@" "${target}_fuzzer"; done
cmake --build "$build" -j"$(nproc)" --target fuzz_seeds "$@" >/dev/null
set --

rm -rf "$build/fuzz-seeds"
"$build/fuzz/fuzz_seeds" "$build/fuzz-seeds"
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

# Clips (for the viewer and for pixprep's clip commands) and putimage blocks reach 4 + 65,535
# bytes; bitmaps of a few KB draw quickly enough, and pictures of a few KB reach every part of
# each format's reader.
max_len() {
  case "$1" in
    clip | clip_commands) echo 70000 ;;
    putimage) echo 66000 ;;
    bitmap) echo 4096 ;;
    picture) echo 8192 ;;
  esac
}

status=0
summary=""
for target in $targets; do
  corpus="$build/fuzz-corpus/$target"
  log="$build/fuzz-logs/$target.log"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds} s"
  # -close_fd_mask=3 keeps the programs' own messages out of the log; sanitizer reports and
  # failed checks still reach it.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/${target}_fuzzer" "$corpus" "$build/fuzz-seeds/$target" \
      -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len="$(max_len "$target")" \
      -close_fd_mask=3 -print_final_stats=1 -fork="$fork" \
      -artifact_prefix="$build/fuzz-artifacts/$target-" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    tail -n 60 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -n 's/.*#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  # A target that ran no input tested nothing: that is a failure too.
  case "$runs" in
    '' | 0 | *[!0-9]*) result=FAILED; status=1 ;;
  esac
  summary="$summary$(printf '%-13s %-7s %s executions (log: %s)' "$target" "$result" "${runs:-?}" "$log")
"
done
printf '%s' "$summary"
[ "$status" -eq 0 ] && echo "Fuzzing found nothing." || echo "Fuzzing found faults: see the logs and $build/fuzz-artifacts."
exit "$status"
