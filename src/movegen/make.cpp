// make: the only way a position changes. The parent is copied into the child and the copy is
// updated; every incremental field (bitboards, castling state, en-passant square, both keys,
// psq, phase) must end equal to its from-scratch value. The code itself is in make.h, which
// the searches include to have it inline.
#include <cstdio>
#include <cstdlib>

#include "movegen/make.h"

[[noreturn]] void makeAssertionFailed(const char* expression, const char* source,
                                      const char* function) {
  std::fprintf(stderr, "%s: %s: Assertion `%s' failed.\n", source, function, expression);
  std::abort();
}

// Kept out of line so that make itself needs no stack frame for the move text.
int refuseMove(const Position& parent, Position& child, Move m) {
  char text[8];
  moveToText(m, text);
  logMessage("\n ILLEGAL MOVE IN SEARCH\n  move in question: %s", text);
  logDiagram(parent);
  child = parent;
  return 0;
}

int make(const Position& parent, Position& child, Move m) { return makeInline(parent, child, m); }

std::uint64_t moveCastlingRook(const Position& parent, Position& child, Move m,
                               std::uint64_t key) {
  const int c = parent.ctm & 1, from = moveFrom(m), to = moveTo(m);
  const int rf = castlingRook(parent, from, to);
  const int rt = (to & 0x38) | ((to & 4) ? 5 : 3);
  // A king already on its square was toggled off the board by the king's move.
  if (from == to) {
    child.pieces[c][KING] ^= squareBit(from);
    child.pieces[c][0] ^= squareBit(from);
  }
  const Bitboard R = squareBit(rf) ^ squareBit(rt);
  key ^= pieceKeys[c][ROOK][rt] ^ pieceKeys[c][ROOK][rf];
  child.psq = movePsq(child.psq, pieceSquare[c][ROOK][rt], pieceSquare[c][ROOK][rf]);
  child.pieces[c][ROOK] ^= R;
  child.pieces[c][0] ^= R;
  child.moved |= squareBit(rf) | squareBit(rt);
  return key ^ castleTerm(child.moved & LAST_RANKS);
}
