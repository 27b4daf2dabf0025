#include "movegen/movegen.h"

Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard diagonalLines[64];
Bitboard straightLines[64];
Bitboard queenLines[64];
Bitboard between[64][64];
Bitboard relativeRank[8][2];
Bitboard threeFiles[64];
Bitboard lineMask[4][64];
std::uint64_t lineMultiplier[4][64];
LineList lineSquares[4][64][64];
Bitboard lineAttacks[4][64][64];
void initAttackTables() {}
