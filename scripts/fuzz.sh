#!/usr/bin/env bash
# Runs libFuzzer programs of a fuzz build, each for FUZZ_SECONDS (default 600): the targets
# named after BUILD_DIR, or every fuzz_* program of the build. At most FUZZ_JOBS run at once
# (default: all of them); the others start as earlier ones end.
#
#   scripts/fuzz.sh BUILD_DIR [TARGET...]     (make fuzz builds BUILD_DIR=build/fuzz first)
#
# Each target starts from its seed corpus in tests/fuzz/corpus/NAME; what it finds new goes
# to BUILD_DIR/fuzz-corpus/NAME (the seeds stay small), failing inputs to
# BUILD_DIR/fuzz-artifacts, the full output to BUILD_DIR/fuzz-logs/NAME.log. The summary
# gives the executions of each target and their rate; the status is 1 if any target failed.
set -u

build=${1:?usage: scripts/fuzz.sh BUILD_DIR [TARGET...]}
shift
seconds=${FUZZ_SECONDS:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cd "$build/tests" 2>/dev/null && ls fuzz_* 2>/dev/null | sed 's/^fuzz_//' | grep -v '\.')
fi
count=$(echo $targets | wc -w)
jobs=${FUZZ_JOBS:-$count}

for t in $targets; do
  if [ ! -x "$build/tests/fuzz_$t" ]; then
    echo "error: $build/tests/fuzz_$t is missing (build it with make fuzz-build)" >&2
    exit 1
  fi
done

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  mkdir -p "$build/fuzz-corpus/$t"
  rm -f "$build/fuzz-logs/$t.status"
  # -close_fd_mask=3: the engine's replies and diagnostics are noise here; libFuzzer and the
  # sanitizers keep their own copy of standard error for their reports.
  (
    "$build/tests/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" \
      "$build/fuzz-corpus/$t" "$root/tests/fuzz/corpus/$t" >"$build/fuzz-logs/$t.log" 2>&1
    echo $? >"$build/fuzz-logs/$t.status"
  ) &
done
wait

status=0
for t in $targets; do
  log="$build/fuzz-logs/$t.log"
  if [ "$(cat "$build/fuzz-logs/$t.status" 2>/dev/null)" = 0 ]; then result=ok; else result=FAILED; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-12s %-7s %12s executions %8s a second  (%s)\n' "$t" "$result" "${runs:-?}" \
    "${rate:-?}" "$log"
done
[ $status -eq 0 ] || echo "failing inputs are in $build/fuzz-artifacts" >&2
exit $status
