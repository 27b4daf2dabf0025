#!/usr/bin/env bash
# Speed figures that can be trusted on a shared, noisy machine.
#
#   scripts/speed.sh [nps|ipn|perft|all]     (default: all; `make speed` runs it)
#     nps    runs `varn-tool bench` RUNS times (default 5) and prints, for each program, the
#            median nodes per second with the minimum and maximum of the runs;
#     ipn    runs the short bench (bench/short.txt) once per program under callgrind and
#            prints instructions per node, a figure that repeats exactly from run to run;
#     perft  times `varn-tool perft 6` from the start position with the list generator and
#            with the staged generator (`-staged`), RUNS runs, in leaves per second of
#            processor time.
#   scripts/speed.sh compare                 (scripts/compare-engines.sh runs it)
#     Varn beside Glaurung 2.2 and Toga II: see compare-engines.sh.
#   scripts/speed.sh pair OLD NEW            (PAIRS pairs, default 8)
#     the processor time of NEW's bench over OLD's, both pinned to the same processor and
#     running at once, so that they share its time slices, caches and load: the median
#     and quartiles of the per-pair ratios (below 1: NEW is faster). Each lane runs the bench
#     REPS times (default 2); the processor (PAIR_CPUS, default the last two, one per pair in
#     turn) and which program starts first alternate from pair to pair. Two separate runs
#     minutes apart, or two programs on two processors, differ by 10 to 30 % on this kind of
#     shared machine; a program against itself this way stays within half a percent.
#
# Programs: VARN64, VARN32 and VARN_TOOL (default: build/varn64, build/varn32,
# build/varn-tool). The node signature is checked on every bench run: a run whose node count
# differs from SIGNATURE (default 4176089) stops the script with an error. KEEP_CALLGRIND=DIR
# keeps the callgrind output of each program there, for callgrind_annotate. BRANCH_SIM=1 adds
# to ipn the mispredicted conditional branches per node of callgrind's branch simulation, a
# rough but repeatable view of what the instruction count misses.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
VARN64=${VARN64:-$ROOT/build/varn64}
VARN32=${VARN32:-$ROOT/build/varn32}
VARN_TOOL=${VARN_TOOL:-$ROOT/build/varn-tool}
RUNS=${RUNS:-5}
SIGNATURE=${SIGNATURE:-4176089}
SHORT=${SHORT:-$ROOT/bench/short.txt}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

die() { echo "speed: $*" >&2; exit 1; }

# Median, minimum and maximum of whole numbers, one a line on standard input.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "no data"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)
    printf "median %d  min %d  max %d  (%d runs)\n", m, v[1], v[NR], NR }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# ---------------------------------------------------------------------------------------
# A UCI session with one engine: uci_session OPTIONS POSITIONS LIMIT COMMAND...
#   OPTIONS    file of "setoption ..." lines sent after "uciok"
#   POSITIONS  file of "FEN ; depth" lines ('#' lines and blank lines skipped); empty: none
#   LIMIT      "depth" (each line's own depth) or any "go" argument text, e.g. "movetime 1000"
# Prints one line "NODES MILLISECONDS" per position, taken from the last "info" line that
# carries both figures, and waits for the engine to end after "quit".
uci_session() {
  local options=$1 positions=$2 limit=$3 line fen depth nodes ms go
  shift 3
  ENGINE_NAME=$*
  coproc ENGINE { cd "$WORK" && exec "$@" 2>/dev/null; }
  local to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
  expect() {  # expect WORD SECONDS: read lines until one starts with WORD
    while IFS= read -r -t "$2" -u "$from" line; do
      line=${line%$'\r'}
      case $line in "$1"*) return 0 ;; esac
    done
    die "no \"$1\" from $ENGINE_NAME"
  }
  echo uci >&"$to"; expect uciok 600
  [ -s "$options" ] && cat "$options" >&"$to"
  echo isready >&"$to"; expect readyok 600
  if [ -n "$positions" ]; then
    while IFS= read -r entry; do
      case $entry in '' | '#'*) continue ;; esac
      fen=${entry%%;*}; depth=${entry##*;}
      fen=$(echo $fen); depth=$(echo $depth)
      if [ "$limit" = depth ]; then go="depth $depth"; else go=$limit; fi
      echo "position fen $fen" >&"$to"
      echo "go $go" >&"$to"
      nodes=0; ms=0
      while IFS= read -r -t 3600 -u "$from" line; do
        line=${line%$'\r'}
        case $line in
          info*" nodes "*" time "* | info*" time "*" nodes "*)
            nodes=$(awk '{ for (i = 1; i < NF; i++) if ($i == "nodes") print $(i + 1) }' <<<"$line")
            ms=$(awk '{ for (i = 1; i < NF; i++) if ($i == "time") print $(i + 1) }' <<<"$line") ;;
          bestmove*) break ;;
        esac
      done
      echo "$nodes $ms"
    done <"$positions"
  fi
  echo quit >&"$to"
  wait "$pid" 2>/dev/null || true
}

# Instructions of a whole callgrind run, from its output file.
# callgrind_total FILE [FIELD]: a figure of the run's totals (2: instructions; with branch
# simulation 4: mispredicted conditional branches).
callgrind_total() { awk -v f="${2:-2}" '/^(summary|totals):/ { print $f; exit }' "$1"; }

WARMUP="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ; 1"

# ipn_of LABEL OPTIONS POSITIONS COMMAND...: instructions per node of the positions searched
# to their depths, less the instructions of a session that only starts and quits.
ipn_of() {
  local label=$1 options=$2 positions=$3
  shift 3
  local sim=no
  [ -n "${BRANCH_SIM:-}" ] && sim=yes
  local vg=(valgrind --tool=callgrind --cache-sim=no --branch-sim=$sim)
  # Both sessions start with the same one-ply search, which also pays for clearing the
  # table before the first search; the difference is the positions' search alone.
  echo "$WARMUP" >"$WORK/warmup.txt"
  { echo "$WARMUP"; cat "$positions"; } >"$WORK/positions.txt"
  uci_session "$options" "$WORK/warmup.txt" depth "${vg[@]}" --callgrind-out-file="$WORK/cg.idle" "$@" \
    >"$WORK/ipn.warmup"
  uci_session "$options" "$WORK/positions.txt" depth "${vg[@]}" --callgrind-out-file="$WORK/cg.busy" "$@" \
    | tail -n +2 >"$WORK/ipn.nodes"
  local idle busy nodes
  if [ -n "${KEEP_CALLGRIND:-}" ]; then  # for callgrind_annotate
    mkdir -p "$KEEP_CALLGRIND" && cp "$WORK/cg.busy" "$KEEP_CALLGRIND/callgrind.$label"
  fi
  idle=$(callgrind_total "$WORK/cg.idle")
  busy=$(callgrind_total "$WORK/cg.busy")
  nodes=$(awk '{ s += $1 } END { print s }' "$WORK/ipn.nodes")
  [ "${nodes:-0}" -gt 0 ] || die "$label reported no nodes"
  awk -v l="$label" -v b="$busy" -v i="$idle" -v n="$nodes" \
    'BEGIN { printf "%-10s instructions per node %8.1f   (%d nodes, %.0f instructions)\n", l, (b - i) / n, n, b - i }'
  if [ -n "${BRANCH_SIM:-}" ]; then
    idle=$(callgrind_total "$WORK/cg.idle" 4)
    busy=$(callgrind_total "$WORK/cg.busy" 4)
    awk -v l="$label" -v b="$busy" -v i="$idle" -v n="$nodes" \
      'BEGIN { printf "%-10s mispredicted branches per node %6.2f (callgrind'"'"'s simple predictor)\n", l, (b - i) / n }'
  fi
}

mode_nps() {
  [ -x "$VARN_TOOL" ] || die "no $VARN_TOOL (make all first)"
  echo "== bench nodes per second, $RUNS runs =="
  local i
  for ((i = 0; i < RUNS; i++)); do
    "$VARN_TOOL" bench "$VARN64" "$VARN32" 2>/dev/null >"$WORK/bench.$i" || die "bench failed"
    grep -q "^signature $SIGNATURE\$" "$WORK/bench.$i" || die "node signature changed: $(grep signature "$WORK/bench.$i")"
  done
  local prog
  for prog in "$VARN64" "$VARN32"; do
    printf '%-8s nps ' "$(basename "$prog")"
    cat "$WORK"/bench.* | awk -v p="$prog:" '$1 == p { for (i = 1; i < NF; i++) if ($i == "nps") print $(i + 1) }' | stats
  done
  cat "$WORK"/bench.* | awk -v a="$VARN64:" -v b="$VARN32:" '
    $1 == a { for (i = 1; i < NF; i++) if ($i == "nps") x[++na] = $(i + 1) }
    $1 == b { for (i = 1; i < NF; i++) if ($i == "nps") y[++nb] = $(i + 1) }
    END { for (i = 1; i <= na && i <= nb; i++) print int(1000 * y[i] / x[i]) }' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) printf "varn32/varn64 per run: median %.3f  min %.3f  max %.3f\n",
      ((NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000, v[1] / 1000, v[NR] / 1000 }'
}

need_valgrind() {
  command -v valgrind >/dev/null && return 0
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y valgrind >/dev/null ||
      { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y valgrind >/dev/null; }
  fi
  command -v valgrind >/dev/null || die "valgrind is not installed"
}

mode_ipn() {
  need_valgrind
  [ -f "$SHORT" ] || die "no $SHORT"
  echo "== short bench under callgrind ($(grep -c '^[^#]' "$SHORT") positions of $(basename "$SHORT")) =="
  printf 'setoption name Hash value 32\n' >"$WORK/varn.options"
  ipn_of varn64 "$WORK/varn.options" "$SHORT" "$VARN64"
  ipn_of varn32-np "$WORK/varn.options" "$SHORT" "$(varn32_for_callgrind)"
}

# Valgrind's 32-bit x86 decoder knows no popcnt, so varn32 is counted in its portable build
# (-DVARN_POPCNT=OFF): VARN32_PORTABLE, default build/rel32-portable/varn32.
varn32_for_callgrind() {
  local p=${VARN32_PORTABLE:-$ROOT/build/rel32-portable/varn32}
  [ -x "$p" ] || die "no $p: build it with -DVARN_BITS=32 -DVARN_POPCNT=OFF (make speed does)"
  echo "$p"
}

mode_perft() {
  [ -x "$VARN_TOOL" ] || die "no $VARN_TOOL (make all first)"
  echo "== perft 6 from the start position (119060324 leaves), $RUNS runs =="
  # Timed by the processor time of the process (user plus system), which a loaded machine
  # disturbs less than the wall clock.
  local flag name i total cpu TIMEFORMAT='%3U %3S'
  for flag in "" "-staged"; do
    name=${flag:-list}; name=${name#-}
    : >"$WORK/perft.rates"
    for ((i = 0; i < RUNS; i++)); do
      { time "$VARN_TOOL" perft $flag 6 >"$WORK/perft.out" 2>/dev/null; } 2>"$WORK/perft.time"
      total=$(tail -1 "$WORK/perft.out")
      [ "$total" = "total 119060324" ] || die "perft $flag gave \"$total\""
      cpu=$(awk '{ print $1 + $2 }' "$WORK/perft.time")
      awk -v c="$cpu" 'BEGIN { printf "%d\n", (c > 0) ? 119060324 / c : 0 }' >>"$WORK/perft.rates"
    done
    printf 'perft %-7s leaves per second ' "$name"
    stats <"$WORK/perft.rates"
  done
}

# ---------------------------------------------------------------------------------------
# compare: Varn beside Glaurung 2.2 and Toga II on the same positions in the same run.
COMPARE_POSITIONS=${COMPARE_POSITIONS:-$ROOT/bench/compare.txt}
MOVETIME=${MOVETIME:-1000}

install_rivals() {
  local missing=()
  [ -x /usr/games/glaurung ] || command -v glaurung >/dev/null || missing+=(glaurung)
  [ -x /usr/games/toga2 ] || command -v toga2 >/dev/null || missing+=(toga2)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null ||
      { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null; } ||
      die "cannot install ${missing[*]}"
  else
    die "missing ${missing[*]} (install them with apt-get as root)"
  fi
}
program_of() { if [ -x "/usr/games/$1" ]; then echo "/usr/games/$1"; else command -v "$1"; fi; }

mode_compare() {
  install_rivals
  [ -f "$COMPARE_POSITIONS" ] || die "no $COMPARE_POSITIONS"
  local glaurung toga
  glaurung=$(program_of glaurung); toga=$(program_of toga2)
  # One thread, no own book, no pondering, the same 32 MB table for every engine.
  printf '%s\n' "setoption name Hash value 32" >"$WORK/varn.options"
  printf '%s\n' "setoption name Threads value 1" "setoption name OwnBook value false" \
    "setoption name Ponder value false" "setoption name Hash value 32" >"$WORK/glaurung.options"
  printf '%s\n' "setoption name Number of Threads value 1" "setoption name OwnBook value false" \
    "setoption name Ponder value false" "setoption name Hash value 32" >"$WORK/toga2.options"
  local npos
  npos=$(grep -c '^[^#]' "$COMPARE_POSITIONS")
  echo "== nodes per second: $npos positions of $(basename "$COMPARE_POSITIONS"), go movetime $MOVETIME, $RUNS rounds =="
  local names=(varn64 varn32 glaurung toga2)
  local -A cmd=([varn64]=$VARN64 [varn32]=$VARN32 [glaurung]=$glaurung [toga2]=$toga)
  local -A opt=([varn64]=$WORK/varn.options [varn32]=$WORK/varn.options
                [glaurung]=$WORK/glaurung.options [toga2]=$WORK/toga2.options)
  # The rivals are generic x86-64 builds without popcnt: the portable varn64 runs beside them
  # when it is built (VARN64_PORTABLE, default build/rel64-portable/varn64).
  local portable=${VARN64_PORTABLE:-$ROOT/build/rel64-portable/varn64}
  if [ -x "$portable" ]; then
    names+=(varn64-np); cmd[varn64-np]=$portable; opt[varn64-np]=$WORK/varn.options
  fi
  local r e
  for ((r = 0; r < RUNS; r++)); do
    for e in "${names[@]}"; do  # the engines take turns, so each round sees the same load
      uci_session "${opt[$e]}" "$COMPARE_POSITIONS" "movetime $MOVETIME" "${cmd[$e]}" |
        awk '{ n += $1; t += $2 } END { print (t > 0) ? int(1000 * n / t) : 0 }' >>"$WORK/nps.$e"
    done
  done
  for e in "${names[@]}"; do printf '%-10s nps ' "$e"; stats <"$WORK/nps.$e"; done
  local m64 m32 mg mt
  m64=$(median <"$WORK/nps.varn64"); m32=$(median <"$WORK/nps.varn32")
  mg=$(median <"$WORK/nps.glaurung"); mt=$(median <"$WORK/nps.toga2")
  awk -v a="$m64" -v b="$m32" -v g="$mg" -v t="$mt" 'BEGIN {
    printf "ratios of medians: varn64/glaurung %.2f  varn64/toga2 %.2f  varn32/varn64 %.2f  varn32/glaurung %.2f\n",
      a / g, a / t, b / a, b / g }'
  if [ -s "$WORK/nps.varn64-np" ]; then
    awk -v a="$(median <"$WORK/nps.varn64-np")" -v g="$mg" -v t="$mt" 'BEGIN {
      printf "portable varn64 (no popcnt): /glaurung %.2f  /toga2 %.2f\n", a / g, a / t }'
  fi
  # Per-round ratios show the spread of the ratio itself.
  paste "$WORK/nps.varn64" "$WORK/nps.glaurung" | awk '{ print int(1000 * $1 / $2) }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "varn64/glaurung per round: min %.2f  max %.2f\n", v[1] / 1000, v[NR] / 1000 }'

  [ "${CALLGRIND:-1}" = 0 ] && return 0  # CALLGRIND=0: nodes per second only
  need_valgrind
  echo "== instructions per node under callgrind ($npos positions at their depths) =="
  ipn_of varn64 "$WORK/varn.options" "$COMPARE_POSITIONS" "$VARN64"
  ipn_of varn32-np "$WORK/varn.options" "$COMPARE_POSITIONS" "$(varn32_for_callgrind)"
  ipn_of toga2 "$WORK/toga2.options" "$COMPARE_POSITIONS" "$toga"
  echo "glaurung   (its node count does not repeat from run to run; no figure)"
}

mode_pair() {
  [ $# -eq 2 ] || die "usage: scripts/speed.sh pair OLD NEW"
  [ -x "$1" ] && [ -x "$2" ] || die "pair: $1 and $2 must be engine programs"
  [ -x "$VARN_TOOL" ] || die "no $VARN_TOOL (make all first)"
  command -v taskset >/dev/null || die "pair needs taskset (util-linux)"
  local old=$1 new=$2 pairs=${PAIRS:-8} reps=${REPS:-2} last cpus k cpu
  last=$(($(nproc) - 1))
  read -r -a cpus <<<"${PAIR_CPUS:-$last $((last > 0 ? last - 1 : 0))}"
  echo "== bench processor time, $(basename "$new") over $(basename "$old"), $pairs pairs on one processor =="
  lane() {  # lane CPU PROGRAM OUT: REPS benches, processor time into OUT
    local TIMEFORMAT='%3U %3S' i
    { time for ((i = 0; i < reps; i++)); do
        taskset -c "$1" "$VARN_TOOL" bench "$2" 2>/dev/null | grep -q "^signature $SIGNATURE\$" ||
          echo "signature" >"$3.bad"
      done; } 2>"$3"
  }
  : >"$WORK/pair.ratios"
  for ((k = 0; k < pairs; k++)); do
    cpu=${cpus[$((k % ${#cpus[@]}))]}
    rm -f "$WORK/old.bad" "$WORK/new.bad"
    if ((k % 2)); then
      lane "$cpu" "$old" "$WORK/old" & lane "$cpu" "$new" "$WORK/new" &
    else
      lane "$cpu" "$new" "$WORK/new" & lane "$cpu" "$old" "$WORK/old" &
    fi
    wait
    [ -e "$WORK/old.bad" ] || [ -e "$WORK/new.bad" ] || [ ! -s "$WORK/old" ] ||
      awk -v o="$(awk '{ print $1 + $2 }' "$WORK/old")" -v n="$(awk '{ print $1 + $2 }' "$WORK/new")" \
        'BEGIN { if (o > 0) printf "%.4f\n", n / o }' >>"$WORK/pair.ratios"
    [ -e "$WORK/old.bad" ] && die "$old: node signature is not $SIGNATURE"
    [ -e "$WORK/new.bad" ] && die "$new: node signature is not $SIGNATURE"
  done
  sort -n "$WORK/pair.ratios" | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "no data"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "time new/old median %.4f  quartiles %.4f-%.4f  min %.4f  max %.4f  (%d pairs)\n",
      m, v[int(NR / 4) + 1], v[int(3 * NR / 4) + 1], v[1], v[NR], NR }'
}

case ${1:-all} in
  nps) mode_nps ;;
  ipn) mode_ipn ;;
  perft) mode_perft ;;
  compare) mode_compare ;;
  pair) shift; mode_pair "$@" ;;
  all) mode_nps; mode_ipn; mode_perft ;;
  *) echo "usage: scripts/speed.sh [nps|ipn|perft|all|compare|pair OLD NEW]" >&2; exit 2 ;;
esac
