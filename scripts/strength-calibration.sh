#!/usr/bin/env bash
# The calibration matches of the playing-strength levels: Varn at UCI_Elo X against Debian's
# Stockfish at UCI_Elo X (Threads 1, Hash 16, UCI_LimitStrength true), for each level X
# given, through `varn-tool match`. Prints the table: level, games, wins, draws, losses,
# Varn's score, the Elo difference with its 95 % interval, and the level Varn plays at on
# Stockfish's scale (X plus the difference). A benchmark that reports figures, not a test.
#
# Resumable: the games of a level are kept in DIR/TC/level-X-block-K.pgn (a block of BLOCK
# games per match run), and a run counts the games already in the files and plays only what
# is missing up to GAMES per level, a block of each level in turn; an interrupted block keeps
# its finished games. Each block
# starts at the next opening of the built-in set, so the blocks do not replay the same
# openings. Run it again with the same settings to go on; with -table only the table.
#
#   scripts/strength-calibration.sh [-tc 10+0.1] [-games 200] [-block 20] [-concurrency 3]
#       [-dir bench/strength] [-varn build/varn64] [-tool build/varn-tool]
#       [-opponent /usr/games/stockfish] [-opponent-elo Y] [-opponent-level Y]
#       [-option NAME=VALUE]... [-table] LEVEL...
#
# -option passes a UCI option to Varn (e.g. -option 'personalityFile=personalities/aggressive.txt'
# gives a style at the levels; its games then belong in another -dir). Default levels:
# 1400 1600 1800 2000 2200. Levels below Stockfish's floor (1350) cannot be matched this way:
# play them against Stockfish at a level above with -opponent-elo (its games are kept apart,
# as sfY-level-X-...), or against a calibrated Varn level with -opponent-level (Varn against
# Varn, as vsY-level-X-...). The table's "plays at" is then Y plus the difference.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tc=10+0.1
games=200
block=20
concurrency=3
dir=$root/bench/strength
varn=$root/build/varn64
tool=$root/build/varn-tool
opponent=/usr/games/stockfish
opponentLevel=
opponentElo=
tableOnly=0
varnOptions=()
levels=()
while [ $# -gt 0 ]; do
  case $1 in
    -tc) tc=$2; shift 2 ;;
    -games) games=$2; shift 2 ;;
    -block) block=$2; shift 2 ;;
    -concurrency) concurrency=$2; shift 2 ;;
    -dir) dir=$2; shift 2 ;;
    -varn) varn=$2; shift 2 ;;
    -tool) tool=$2; shift 2 ;;
    -opponent) opponent=$2; shift 2 ;;
    -opponent-elo) opponentElo=$2; shift 2 ;;
    -opponent-level) opponentLevel=$2; shift 2 ;;
    -option) varnOptions+=(-option1 "$2"); shift 2 ;;
    -table) tableOnly=1; shift ;;
    -*) echo "strength-calibration: unknown option $1" >&2; exit 2 ;;
    *) levels+=("$1"); shift ;;
  esac
done
[ ${#levels[@]} -gt 0 ] || levels=(1400 1600 1800 2000 2200)
out=$dir/$tc
mkdir -p "$out"
# Varn against Varn, and Stockfish at another level, keep their games apart from the games
# against Stockfish at the same level.
if [ -n "$opponentLevel" ]; then
  tag=vs$opponentLevel-level opponent=$varn anchor=$opponentLevel against="Varn at UCI_Elo $opponentLevel"
elif [ -n "$opponentElo" ]; then
  tag=sf$opponentElo-level anchor=$opponentElo against="$opponent at UCI_Elo $opponentElo"
else
  tag=level anchor= against="$opponent at the same UCI_Elo"
fi

# The built-in openings without comments and blank lines, to rotate per block.
openings=$out/.openings
# Written under a name of its own and moved into place: runs of other levels may share DIR.
grep -v '^[[:space:]]*\(#\|$\)' "$root/tools/varn-tool/match/openings.txt" | sed 's/[[:space:]]*#.*//' >"$openings.$$"
mv -f "$openings.$$" "$openings"
openingCount=$(wc -l <"$openings")

# Varn's results in the PGN files given: "wins draws losses" (Varn is named "varn").
tally() {
  awk '
    /^\[White / { white = $2 }
    /^\[Result / {
      r = $2; gsub(/[]"]/, "", r)
      if (r == "1/2-1/2") d++
      else if (r == "1-0") { if (white == "\"varn\"]") w++; else l++ }
      else if (r == "0-1") { if (white == "\"varn\"]") l++; else w++ }
    }
    END { printf "%d %d %d\n", w, d, l }' "$@" /dev/null
}

levelFiles() { ls "$out"/"$tag"-"$1"-block-*.pgn 2>/dev/null || true; }

# Plays the next block of a level; false when the level has its games.
playBlock() {
  local level=$1
  local files n w d l
  files=$(levelFiles "$level")
  read -r w d l <<<"$(tally $files)"
  n=$((w + d + l))
  [ "$n" -lt "$games" ] || return 1
  local k=$(($(echo "$files" | grep -c . || true) + 1))
  local size=$((games - n < block ? games - n : block))
  # This block's openings: the set rotated to start at the opening after the last one played.
  local first=$(((n / 2) % openingCount + 1)) rotated=$out/.openings-$tag-$level-block-$k
  { tail -n +"$first" "$openings"; head -n $((first - 1)) "$openings"; } >"$rotated"
  local second=(-option2 Threads=1 -option2 Hash=16 -option2 UCI_LimitStrength=true
    -option2 UCI_Elo="${opponentElo:-$level}" -name2 stockfish)
  [ -z "$opponentLevel" ] || second=(-option2 UCI_LimitStrength=true -option2 UCI_Elo="$opponentLevel"
    -name2 "varn$opponentLevel")
  echo "level $level: block $k, $size games ($n played)" >&2
  "$tool" match -games "$size" -tc "$tc" -concurrency "$concurrency" -openings "$rotated" \
    -option1 UCI_LimitStrength=true -option1 UCI_Elo="$level" "${varnOptions[@]}" -name1 varn \
    "${second[@]}" -pgn "$out/$tag-$level-block-$k.pgn" "$varn" "$opponent" \
    >"$out/$tag-$level-block-$k.out" 2>&1 || {
    status=$?
    # 1: a game ended by a fault (it is in the PGN and counted); anything else stops the run.
    [ $status -eq 1 ] || { echo "match stopped with status $status, see $out/$tag-$level-block-$k.out" >&2; exit $status; }
  }
  rm -f "$rotated"
}

table() {
  printf '%-6s %6s %5s %5s %5s %7s %9s %19s %8s\n' level games wins draws losses score "Elo diff" "95 % interval" "plays at"
  for level in "${levels[@]}"; do
    local files
    files=$(levelFiles "$level")
    read -r w d l <<<"$(tally $files)"
    awk -v level="$level" -v anchor="$anchor" -v w="$w" -v d="$d" -v l="$l" '
      function elo(s) { return -400 * log(1 / s - 1) / log(10) }
      BEGIN {
        n = w + d + l
        if (n == 0) { printf "%-6s %6d\n", level, 0; exit }
        s = (w + d / 2) / n
        v = (w * (1 - s) ^ 2 + d * (0.5 - s) ^ 2 + l * s ^ 2) / n
        se = sqrt(v / n)
        lo = s - 1.96 * se; hi = s + 1.96 * se
        if (s <= 0 || s >= 1) { diff = "-"; interval = "one-sided"; at = "-" }
        else {
          diff = sprintf("%+.0f", elo(s))
          interval = sprintf("[%s, %s]", lo <= 0 ? "-inf" : sprintf("%+.0f", elo(lo)),
                             hi >= 1 ? "+inf" : sprintf("%+.0f", elo(hi)))
          at = sprintf("%.0f", (anchor != "" ? anchor : level) + elo(s))
        }
        printf "%-6s %6d %5d %5d %5d %6.1f%% %9s %19s %8s\n", level, n, w, d, l, 100 * s, diff, interval, at
      }'
  done
}

if [ "$tableOnly" = 0 ]; then
  start=$(date +%s)
  # A block of each level in turn, so that a run stopped early has games at every level.
  more=1
  while [ $more = 1 ]; do
    more=0
    for level in "${levels[@]}"; do playBlock "$level" && more=1; done
  done
  echo "machine time: $(($(date +%s) - start)) s of wall clock at concurrency $concurrency" >&2
fi
echo "calibration at $tc, Varn ($varn) against $against, games in $out"
table
