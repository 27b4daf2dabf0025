// The staged generator's ordering keys, shared by the generator and the list generators that
// write keyed entries straight into its lists. Not part of the movegen interface.
//
// An entry is the move in bits 0-15 and its key in bits 16-31; the lists are sorted by key,
// highest first, equal keys in generation order. Keys of the tactical lists: the table move
// 30000 (only in the evasions, which have no table-move stage), promotions 29998, captures
// 16 * victim - 2 * attacker (4 to 94), en passant 14 (a pawn taking a pawn), the killers 2
// and 1, other quiet moves 0.
#pragma once

#include <cstdint>

#include "movegen/movegen.h"

constexpr int KEY_TABLE_MOVE = 30000;
constexpr int KEY_PROMOTION = 29998;
constexpr int KEY_EN_PASSANT = 14;
constexpr int KEY_FIRST_KILLER = 2;
constexpr int KEY_SECOND_KILLER = 1;

inline std::int32_t withKey(Move m, int key) {
  return std::int32_t((std::uint32_t(key) << 16) | (std::uint32_t(m) & 0xffff));
}
inline int keyOf(std::int32_t e) { return e >> 16; }

// Most valuable victim first, and for equal victims the least valuable attacker.
constexpr int captureKey(int victim, int attacker) { return 16 * victim - 2 * attacker; }
static_assert(captureKey(PAWN, PAWN) == KEY_EN_PASSANT);

// Type (1..6) of colour c's piece on a square, 0 if none, for many squares of one position:
// the type's three bits as three sets, built once per list (bit 0: pawn, bishop, queen;
// bit 1: knight, bishop, king; bit 2: rook, queen, king). The type sets are disjoint, so
// the bits of the one type present add up to it.
#if defined(__x86_64__)
struct TypeBits {
  Bitboard bit0, bit1, bit2;
  TypeBits(const Position& pos, int c) {
    const Bitboard(&p)[7] = pos.pieces[c];
    bit0 = p[PAWN] | p[BISHOP] | p[QUEEN];
    bit1 = p[KNIGHT] | p[BISHOP] | p[KING];
    bit2 = p[ROOK] | p[QUEEN] | p[KING];
  }
  // Each bit tested in place (bt) and shifted into the result through the carry (adc): six
  // instructions, where shifting copies of the three sets takes thirteen.
  int on(int s) const {
    int t = 0;
    const Bitboard square = Bitboard(s);
    asm("bt %[s], %[b2]\n\tadc %[t], %[t]\n\t"
        "bt %[s], %[b1]\n\tadc %[t], %[t]\n\t"
        "bt %[s], %[b0]\n\tadc %[t], %[t]"
        : [t] "+r"(t)
        : [s] "r"(square), [b2] "r"(bit2), [b1] "r"(bit1), [b0] "r"(bit0)
        : "cc");
    return t;
  }
};
#else
// The 32-bit program keeps the three sets as 32-bit halves, [half][bit]: a 64-bit shift by a
// variable count costs it five or six instructions, a 32-bit one a single instruction.
struct TypeBits {
  std::uint32_t bits[2][3];
  TypeBits(const Position& pos, int c) {
    const Bitboard(&p)[7] = pos.pieces[c];
    const Bitboard b[3] = {p[PAWN] | p[BISHOP] | p[QUEEN], p[KNIGHT] | p[BISHOP] | p[KING],
                           p[ROOK] | p[QUEEN] | p[KING]};
    for (int i = 0; i < 3; i++) {
      bits[0][i] = std::uint32_t(b[i]);
      bits[1][i] = std::uint32_t(b[i] >> 32);
    }
  }
  int on(int s) const {
    const std::uint32_t* h = bits[(s >> 5) & 1];
    const int n = s & 31;
    return int((h[0] >> n) & 1) | int(((h[1] >> n) & 1) << 1) | int(((h[2] >> n) & 1) << 2);
  }
};
#endif

// The keyed forms of the tactical lists: the same moves in the same order as genCaptures,
// genCapturesAndChecks and genEvasions, each entry written with its key (the evasions with
// the table move and the killers keyed as well, the others with neither).
int genCapturesKeyed(const Position& pos, std::int32_t* out);
int genCapturesAndChecksKeyed(const Position& pos, std::int32_t* out);
int genEvasionsKeyed(const Position& pos, std::int32_t* out, Move hashMove, Move firstKiller,
                     Move secondKiller);
