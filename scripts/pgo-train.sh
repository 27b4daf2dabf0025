#!/usr/bin/env bash
# The training run of the profile-guided build (the Makefile runs it).
#
#   scripts/pgo-train.sh FOLDER PROGRAM [POSITIONS [TOOL]]
#
# FOLDER is an instrumented build folder (configured with VARN_PGO=generate) and PROGRAM the
# name of its engine program. The script empties the folder's VARN_PROFILE_DIR, where the
# program writes its counts, has the program search every line of POSITIONS (default
# bench/train.txt: "FEN ; depth", or "startpos moves ... ; depth") with a 32 MB table, each
# to its fixed depth, waits for it to quit (the counts are written at exit), and then writes
# VARN_PROFILE_DIR/trained (the positions file's name), on which the optimised build's objects depend. The searches run
# to fixed depths in one thread, so the counts are the same on every machine and every run.
# The program runs in a scratch folder that is removed afterwards, so nothing it might write
# lands in the source tree or a build folder; its output goes to VARN_PROFILE_DIR/train.log.
# With TOOL (the folder's varn-tool), `TOOL perft 5` from the start position runs after the
# engine and its counts are added to the engine's: the engine runs perft's tree walk not at
# all and the list generator it inlines (genAllMoves) nearly never, and code that a profile
# calls rare is laid out and compiled as cold. Perft 5 (4.9 million leaves) takes a fraction
# of a second, and the searches' own code keeps its counts.
# A profile newer than the program, the tool and the positions, trained on the same file
# and tool, is kept.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: scripts/pgo-train.sh FOLDER PROGRAM [POSITIONS [TOOL]]" >&2; exit 2; }
ROOT=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "pgo-train: $*" >&2; exit 1; }
folder=$1
program=$(realpath "$folder/$2")
positions=$(realpath "${3:-$ROOT/bench/train.txt}")
tool=""
if [ -n "${4:-}" ]; then
  tool=$(realpath "$folder/$4")
  [ -x "$tool" ] || die "no tool $tool"
fi
stamp="$positions${tool:+ perft 5 $(basename "$tool")}"
[ -x "$program" ] || die "no program $program"
[ -f "$positions" ] || die "no positions file $positions"
grep -q '^VARN_PGO:STRING=generate$' "$folder/CMakeCache.txt" 2>/dev/null ||
  die "$folder is not an instrumented build folder (VARN_PGO=generate)"
profile=$(sed -n 's/^VARN_PROFILE_DIR:PATH=//p' "$folder/CMakeCache.txt")
[ -n "$profile" ] || die "$folder has no VARN_PROFILE_DIR"

# Trained already: the profile is newer than the program, the tool and the positions, and came
# from the same positions file and tool (the stamp names them).
if [ "$profile/trained" -nt "$program" ] && [ "$profile/trained" -nt "$positions" ] &&
   { [ -z "$tool" ] || [ "$profile/trained" -nt "$tool" ]; } &&
   [ "$(cat "$profile/trained")" = "$stamp" ]; then
  exit 0
fi
# Counts from an earlier run would be added to, and a stale file would not match its object.
rm -rf "$profile"
mkdir -p "$profile"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log=$profile/train.log

coproc ENGINE { cd "$scratch" && exec "$program" 2>&1; }
to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
# wait_for WORD: read the engine's lines into the log until one starts with WORD.
wait_for() {
  local line
  while IFS= read -r -t 600 -u "$from" line; do
    printf '%s\n' "$line" >>"$log"
    case $line in "$1"*) return 0 ;; esac
  done
  die "no \"$1\" from $program (see $log)"
}
echo uci >&"$to"; wait_for uciok
echo "setoption name Hash value 32" >&"$to"
echo isready >&"$to"; wait_for readyok
count=0
while IFS= read -r entry; do
  case $entry in '' | '#'*) continue ;; esac
  fen=${entry%%;*} depth=${entry##*;}
  case $fen in
    startpos*) echo "position $fen" >&"$to" ;;
    *) echo "position fen $fen" >&"$to" ;;
  esac
  echo "go depth ${depth// /}" >&"$to"
  wait_for bestmove
  count=$((count + 1))
done <"$positions"
echo quit >&"$to"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || die "$program ended with status $status (see $log)"
[ "$count" -gt 0 ] || die "no positions in $positions"
ls "$profile"/*.gcda >/dev/null 2>&1 || die "$program wrote no profile into $profile"
if [ -n "$tool" ]; then
  total=$(cd "$scratch" && "$tool" perft 5 2>>"$log" | tee -a "$log" | tail -1)
  [ "$total" = "total 4865609" ] || die "$tool perft 5 gave \"$total\" (see $log)"
fi
echo "$stamp" >"$profile/trained"
echo "pgo-train: $(basename "$program"): $count positions${tool:+, $(basename "$tool") perft 5}, $(ls "$profile"/*.gcda | wc -l) profile files in $profile"
