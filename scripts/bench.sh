#!/bin/sh
# make bench: the search's node signature and the speed of both engine programs, then the
# speed benchmarks of the library when they were built. BENCH_RUNS repeats the search bench
# (the node counts must not change between runs; the speed figures vary with the machine).
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${BENCH_RUNS:-1}
i=0
while [ "$i" -lt "$RUNS" ]; do
  "$BUILD/varn-tool" bench "$BUILD/varn64" "$BUILD/varn32"
  i=$((i + 1))
done
for b in "$BUILD"/rel64/bench/varn-bench-*; do
  [ -x "$b" ] && "$b"
done
exit 0
