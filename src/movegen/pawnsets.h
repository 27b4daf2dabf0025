// Small helpers shared by the attack queries, the exchange evaluation, make and the list
// generators of this folder. Not part of the movegen interface.
#pragma once

#include <cstring>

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

// The first of pawn..king whose set in sets[1..6] holds square s, NO_PIECE if none.
inline int typeOn(const Bitboard* sets, int s) {
#if defined(__x86_64__)
  const Bitboard b = squareBit(s);
  for (int t = PAWN; t <= KING; t++)
    if (sets[t] & b) return t;
#else
  // Only the 32-bit half that holds s is read (x86 is little-endian: half 0 is squares
  // 0-31): one load and one AND a type instead of two of each and an OR.
  const std::uint32_t bit = 1u << (s & 31);
  const char* half = reinterpret_cast<const char*>(sets) + 4 * ((s >> 5) & 1);
  for (int t = PAWN; t <= KING; t++) {
    std::uint32_t word;
    std::memcpy(&word, half + sizeof(Bitboard) * t, sizeof word);
    if (word & bit) return t;
  }
#endif
  return NO_PIECE;
}

// Type (1..6) of colour c's piece on square s, searched pawn first; NO_PIECE if none.
inline int pieceTypeOn(const Position& pos, int c, int s) { return typeOn(pos.pieces[c], s); }

// Internal consistency failure: names the expression, the source and the function on
// standard error, then stops the program.
[[noreturn]] void genAssertFailed(const char* expression, const char* function);
