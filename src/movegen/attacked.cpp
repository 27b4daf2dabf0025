// Attack and check queries: which squares a colour attacks, whether a king is in check,
// whether a move checks directly, and whether the opponent's last move created a threat.
// All read-only; occ is always the set of all occupied squares.
#include <cstdio>
#include <cstdlib>

#include "movegen/movegen.h"
#include "movegen/pawnsets.h"

[[noreturn]] void genAssertFailed(const char* expression, const char* function) {
  std::fprintf(stderr, "gen: %s: Assertion `%s' failed.\n", function, expression);
  std::abort();
}

Bitboard attackedBy(const Position& pos, int colour) {
  const int c = colour & 1;
  const Bitboard own = pos.pieces[c][ALL];
  const Bitboard occ = occupied(pos);
  Bitboard map = pawnAttackSet(c, pos.pieces[c][PAWN]);
  for (Bitboard b = pos.pieces[c][KNIGHT]; b;) map |= knightAttacks[popLowBit(b)] & ~own;
  for (Bitboard b = pos.pieces[c][BISHOP] | pos.pieces[c][QUEEN]; b;) map |= bishopAttacks(popLowBit(b), occ);
  for (Bitboard b = pos.pieces[c][ROOK] | pos.pieces[c][QUEEN]; b;) map |= rookAttacks(popLowBit(b), occ);
  for (Bitboard b = pos.pieces[c][KING]; b;) map |= kingAttacks[popLowBit(b)] & ~own;
  return map;
}

int kingInCheckByMap(const Position& pos, int colour) {
  const int c = colour & 1;
  return (attackedBy(pos, c ^ 1) & pos.pieces[c][KING]) ? 1 : 0;
}

// Cheap attackers first, sliders only where they stand on a line through the king, and out
// at the first attacker found. A record without a king of c (only a malformed set-up can
// give one) is never in check.
int kingInCheck(const Position& pos, int colour) {
  const int c = colour & 1, o = c ^ 1;
  const Bitboard kb = pos.pieces[c][KING];
  if (!kb) return 0;
  const int k = lowBit(kb);
  if (pos.pieces[o][KNIGHT] & knightAttacks[k]) return 1;
  if (pos.pieces[o][PAWN] & pawnAttackSet(c, kb)) return 1;
  const Bitboard occ = occupied(pos);
  for (Bitboard b = (pos.pieces[o][QUEEN] | pos.pieces[o][BISHOP]) & diagonalLines[k]; b;)
    if (!(between[popLowBit(b)][k] & occ)) return 1;
  for (Bitboard b = (pos.pieces[o][QUEEN] | pos.pieces[o][ROOK]) & straightLines[k]; b;)
    if (!(between[popLowBit(b)][k] & occ)) return 1;
  return (pos.pieces[o][KING] & kingAttacks[k]) ? 1 : 0;
}

// Direct checks only, judged with the occupancy before the move: a promotion is judged with
// the pawn's attacks, a discovered check is not seen, nor a slider that retreats along a line
// through the king (its own from-square still blocks).
int givesCheck(const Position& pos, Move m) {
  const int c = sideToMove(pos), o = c ^ 1;
  const Bitboard eb = pos.pieces[o][KING];
  if (!eb) return 0;
  const int e = lowBit(eb), f = moveFrom(m), t = moveTo(m);
  const Bitboard fb = squareBit(f), eBit = squareBit(e);
  const Bitboard clear = between[t][e] & occupied(pos);
  if (pos.pieces[c][KING] & fb) return (kingAttacks[t] & eBit) ? 1 : 0;
  if (pos.pieces[c][QUEEN] & fb) return ((queenLines[t] & eBit) && !clear) ? 1 : 0;
  if (pos.pieces[c][ROOK] & fb) return ((straightLines[t] & eBit) && !clear) ? 1 : 0;
  if (pos.pieces[c][BISHOP] & fb) return ((diagonalLines[t] & eBit) && !clear) ? 1 : 0;
  if (pos.pieces[c][KNIGHT] & fb) return (knightAttacks[t] & eBit) ? 1 : 0;
  if (pos.pieces[c][PAWN] & fb) return (pawnAttackSet(c, squareBit(t)) & eBit) ? 1 : 0;
  return 0;
}

namespace {

// The first s piece of `targets` (ascending) that stands on a clear line from x and that the
// side that just moved wins by taking from x.
bool winsOnClearLine(const Position& pos, int x, Bitboard targets, Bitboard occ) {
  while (targets) {
    int q = popLowBit(targets);
    if (!(between[x][q] & occ) && see(pos, makeMove(x, q), 1) > 0) return true;
  }
  return false;
}

bool anyOnClearLine(int x, Bitboard targets, Bitboard occ) {
  while (targets)
    if (!(between[x][popLowBit(targets)] & occ)) return true;
  return false;
}

}  // namespace

// 2: the last move attacks a piece worth more than the mover; 1: it attacks a piece that the
// exchange on its square wins for the side that just moved; 0 otherwise.
int lastMoveThreat(const Position& pos) {
  if (pos.last == 0 || pos.ctm == 0) return 0;
  const int s = sideToMove(pos), o = s ^ 1;
  const int x = moveTo(pos.last);
  const Bitboard xb = squareBit(x), occ = occupied(pos);
  const Bitboard* mine = pos.pieces[s];
  if (pos.pieces[o][PAWN] & xb)
    return (pawnAttackSet(o, xb) & (mine[ALL] & ~mine[PAWN])) ? 2 : 0;
  if (pos.pieces[o][KNIGHT] & xb) {
    if (knightAttacks[x] & (mine[ROOK] | mine[QUEEN])) return 2;
    for (Bitboard b = knightAttacks[x] & (mine[PAWN] | mine[BISHOP]); b;)
      if (see(pos, makeMove(x, popLowBit(b)), 1) > 0) return 1;
    return 0;
  }
  if (pos.pieces[o][BISHOP] & xb) {
    if (anyOnClearLine(x, diagonalLines[x] & (mine[QUEEN] | mine[ROOK]), occ)) return 2;
    return winsOnClearLine(pos, x, diagonalLines[x] & (mine[PAWN] | mine[KNIGHT]), occ) ? 1 : 0;
  }
  if (pos.pieces[o][ROOK] & xb) {
    if (anyOnClearLine(x, straightLines[x] & mine[QUEEN], occ)) return 2;
    return winsOnClearLine(pos, x, straightLines[x] & (mine[PAWN] | mine[KNIGHT] | mine[BISHOP]), occ) ? 1 : 0;
  }
  if (pos.pieces[o][QUEEN] & xb)
    return winsOnClearLine(pos, x, queenLines[x] & (mine[ALL] & ~mine[QUEEN]), occ) ? 1 : 0;
  return 0;
}
