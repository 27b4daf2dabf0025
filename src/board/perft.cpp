/*
 * Counts the leaves of the legal move tree by making each generated move into a child record and
 * skipping those that leave the mover's king in check; the divide variant reports the same count
 * per root move.
 */
#include "board/perft.h"

#include "movegen/movegen.h"

std::uint64_t perft(const Position& pos, int depth) {
  if (depth <= 0) return 1;
  Move moves[PERFT_MOVE_BUFFER];
  const int n = genAllMoves(pos, moves);
  std::uint64_t total = 0;
  Position child;
  for (int i = 0; i < n; i++) {
    if (!make(pos, child, moves[i]) || kingInCheck(child, pos.ctm)) continue;
    // Last-level moves are counted without recursing, but only after the legality test.
    total += depth == 1 ? 1 : perft(child, depth - 1);
  }
  return total;
}

int perftDivide(const Position& pos, int depth, Move* moves, std::uint64_t* counts) {
  Move all[PERFT_MOVE_BUFFER];
  const int n = genAllMoves(pos, all);
  int legal = 0;
  Position child;
  for (int i = 0; i < n; i++) {
    if (!make(pos, child, all[i]) || kingInCheck(child, pos.ctm)) continue;
    moves[legal] = all[i];
    counts[legal] = perft(child, depth - 1);
    legal++;
  }
  return legal;
}

bool perftPlayable(const Position& pos) { return positionPlayable(pos); }
