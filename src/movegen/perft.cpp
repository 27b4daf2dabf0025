#include "movegen/perft.h"

#include "movegen/make.h"
#include "movegen/movegen.h"

namespace {

// pos.incheck must be right: the legality test leans on it to skip moves that cannot expose
// the king. Children get it from kingInCheck only where they have children of their own.
// Flattened: make, the generator and the check tests are inlined into the loop, so that the
// leaves, nearly all of the work, pay no call and no saving of registers per move. make's
// code is taken from its inline form: the out-of-line make is compiled from the engine's
// profile, in which the searches no longer call it.
[[gnu::flatten]] std::uint64_t perftTree(const Position& pos, int depth) {
  Move moves[PERFT_MOVE_BUFFER];
  const int n = genAllMoves(pos, moves);
  const Bitboard exposing = exposingSquares(pos);
  std::uint64_t total = 0;
  Position child;
  for (int i = 0; i < n; i++) {
    if (!makeInline(pos, child, moves[i]) || leavesKingInCheck(pos, child, moves[i], exposing)) continue;
    if (depth == 1) {
      total++;
    } else {
      child.incheck = childInCheck(pos, child, moves[i]);
      total += perftTree(child, depth - 1);
    }
  }
  return total;
}

// The same tree through the search's staged generator (no hash move, no killers), which
// hands out queen promotions only.
[[gnu::flatten]] std::uint64_t perftStagedTree(const Position& pos, int depth) {
  MoveGenerator g;
  genInit(pos, g, pos.incheck ? 3 : 0, 0, 0, 0);
  const Bitboard exposing = exposingSquares(pos);
  std::uint64_t total = 0;
  Position child;
  for (Move m; (m = nextMove(g)) != 0;) {
    if (!makeInline(pos, child, m) || leavesKingInCheck(pos, child, m, exposing)) continue;
    if (depth == 1) {
      total++;
    } else {
      child.incheck = childInCheck(pos, child, m);
      total += perftStagedTree(child, depth - 1);
    }
  }
  return total;
}

// A copy of pos with its in-check flag made right, whoever set up the record.
Position checkedRoot(const Position& pos) {
  Position root = pos;
  root.incheck = kingInCheck(root, root.ctm);
  return root;
}

}  // namespace

std::uint64_t perft(const Position& pos, int depth) {
  if (depth <= 0) return 1;
  return perftTree(checkedRoot(pos), depth);
}

std::uint64_t perftStaged(const Position& pos, int depth) {
  if (depth <= 0) return 1;
  return perftStagedTree(checkedRoot(pos), depth);
}

int perftDivide(const Position& pos, int depth, Move* moves, std::uint64_t* counts, bool staged) {
  const Position root = checkedRoot(pos);
  Move all[PERFT_MOVE_BUFFER];
  int n = 0;
  if (staged) {
    MoveGenerator g;
    genInit(root, g, root.incheck ? 3 : 0, 0, 0, 0);
    for (Move m; n < PERFT_MOVE_BUFFER && (m = nextMove(g)) != 0;) all[n++] = m;
  } else {
    n = genAllMoves(root, all);
  }
  const Bitboard exposing = exposingSquares(root);
  int legal = 0;
  Position child;
  for (int i = 0; i < n; i++) {
    if (!make(root, child, all[i]) || leavesKingInCheck(root, child, all[i], exposing)) continue;
    moves[legal] = all[i];
    counts[legal] = staged ? perftStaged(child, depth - 1) : perft(child, depth - 1);
    legal++;
  }
  return legal;
}

bool perftPlayable(const Position& pos) { return positionPlayable(pos); }
