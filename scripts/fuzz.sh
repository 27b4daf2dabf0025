#!/usr/bin/env bash
# Runs every libFuzzer program of a fuzz build at once, each for FUZZ_SECONDS (default 600).
#
#   scripts/fuzz.sh BUILD_DIR     (make fuzz builds BUILD_DIR=build/fuzz first)
#
# Each target starts from its seed corpus in tests/fuzz/corpus/NAME; what it finds new goes
# to BUILD_DIR/fuzz-corpus/NAME (the seeds stay small), failing inputs to
# BUILD_DIR/fuzz-artifacts, the full output to BUILD_DIR/fuzz-logs/NAME.log. The summary
# gives the executions of each target; the status is 1 if any target failed.
set -u

build=${1:?usage: scripts/fuzz.sh BUILD_DIR}
seconds=${FUZZ_SECONDS:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
targets="uci fen movetext personality book"

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
pids=()
for t in $targets; do
  program="$build/tests/fuzz_$t"
  if [ ! -x "$program" ]; then
    echo "error: $program is missing (build it with make fuzz)" >&2
    exit 1
  fi
  mkdir -p "$build/fuzz-corpus/$t"
  # -close_fd_mask=3: the engine's replies and diagnostics are noise here; libFuzzer and the
  # sanitizers keep their own copy of standard error for their reports.
  "$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" \
    "$build/fuzz-corpus/$t" "$root/tests/fuzz/corpus/$t" >"$build/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for t in $targets; do
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$t.log" | tail -1)
  printf '%-12s %-7s %12s executions  (%s)\n' "$t" "$result" "${runs:-?}" "$build/fuzz-logs/$t.log"
  i=$((i + 1))
done
[ $status -eq 0 ] || echo "failing inputs are in $build/fuzz-artifacts" >&2
exit $status
