// Small helpers shared by the attack queries, the exchange evaluation and the list
// generators of this folder. Not part of the movegen interface.
#pragma once

#include "movegen/movegen.h"

// The squares that pawns of colour c on the set p attack; shifts that would wrap round the
// board edge are masked off before shifting, so a pawn on the a- or h-file attacks one square.
constexpr Bitboard pawnAttackSet(int c, Bitboard p) {
  return c == WHITE ? ((p & NOT_FILE_H) << 9) | ((p & NOT_FILE_A) << 7)
                    : ((p & NOT_FILE_A) >> 9) | ((p & NOT_FILE_H) >> 7);
}

// One step towards the opponent's side (+8 for white, -8 for black).
inline Bitboard pawnStep(int c, Bitboard p) { return c == WHITE ? p << 8 : p >> 8; }
inline Bitboard pawnStepBack(int c, Bitboard p) { return c == WHITE ? p >> 8 : p << 8; }

// Type (1..6) of colour c's piece on square s, searched pawn first; NO_PIECE if none.
inline int pieceTypeOn(const Position& pos, int c, int s) {
  Bitboard b = squareBit(s);
  for (int t = PAWN; t <= KING; t++)
    if (pos.pieces[c][t] & b) return t;
  return NO_PIECE;
}

// Internal consistency failure: names the expression, the source and the function on
// standard error, then stops the program.
[[noreturn]] void genAssertFailed(const char* expression, const char* function);
