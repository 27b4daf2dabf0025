#!/usr/bin/env bash
# The search threads under the thread sanitizer: tests/tsan/threads.sh ENGINE (make test-tsan).
# ENGINE, a varn64 built with -fsanitize=thread, plays through searches with helper threads:
# every kind of limit, "stop" and "ponderhit" during a search, "Threads" and "Hash" changed
# between searches, and "quit" during a search. Any report of the sanitizer, a missing
# "bestmove" or an exit status other than 0 fails the run.
set -u
engine=${1:?usage: threads.sh ENGINE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"

coproc ENGINE { exec "$engine" 2>"$work/stderr"; }
to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
fail() {
  echo "tsan threads: $*" >&2
  cat "$work/stderr" >&2
  kill "$pid" 2>/dev/null
  exit 1
}
send() { echo "$1" >&"$to"; }
# expect WORD SECONDS: read lines until one starts with WORD.
expect() {
  local line
  while IFS= read -r -t "$2" -u "$from" line; do
    case $line in "$1"*) return 0 ;; esac
  done
  fail "no \"$1\" within $2 s"
}

send uci; expect uciok 60
send "setoption name Threads value 4"
send isready; expect readyok 60
send "position startpos moves e2e4 e7e5"
send "go depth 7"; expect bestmove 300
send "go movetime 300"; expect bestmove 60
send "go wtime 3000 btime 3000 winc 100 binc 100"; expect bestmove 60
send "go infinite"; sleep 1; send stop; expect bestmove 60
send "position startpos moves d2d4"
send "go ponder wtime 2000 btime 2000"; sleep 1; send ponderhit; expect bestmove 60
send "setoption name Threads value 2"
send "setoption name Hash value 8"
send "go depth 6"; expect bestmove 300
send "setoption name Threads value 3"
send "go infinite"; sleep 1; send quit
wait "$pid"
status=$?
grep -q "ThreadSanitizer" "$work/stderr" && fail "the sanitizer reported"
[ "$status" -eq 0 ] || fail "exit status $status"
echo "tsan threads: no report"
