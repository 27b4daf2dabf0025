// Zobrist keys. The tables are drawn in a fixed order from MT19937 seeded with 1027; book
// files store keys made from them, so the order, the seed and the castling term are part of
// the book format.
#include "board/board.h"

std::uint64_t pieceKeys[2][8][64];
std::uint64_t pawnKingKeys[2][8][64];

void initKeys() {
  mtSeed(1027u);
  // Four draws per entry, also for the slots that carry no pawn-and-king key: the discarded
  // draws keep every later entry at its fixed value.
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < 8; t++)
      for (int s = 0; s < 64; s++) {
        std::uint64_t r1 = mtNext();
        std::uint64_t r2 = mtNext();
        std::uint64_t r3 = mtNext();
        std::uint64_t r4 = mtNext();
        pieceKeys[c][t][s] = (r1 << 32) | r2;
        pawnKingKeys[c][t][s] = (t == PAWN || t == KING) ? ((r3 << 32) | r4) : 0;
      }
}

// A Chess960 set-up has untouched squares castleKey does not look at; there each untouched
// first-rank square adds its number from slot 7 of pieceKeys, drawn with the rest and otherwise
// unused, so that a king or rook that moves changes the key.
std::uint64_t castleTerm960(Bitboard backRanks) {
  std::uint64_t term = 0;
  for (Bitboard b = ~backRanks & LAST_RANKS; b;) term ^= pieceKeys[0][7][popLowBit(b)];
  return term;
}

std::uint64_t computeKey(const Position& pos) {
  std::uint64_t key = pieceKeys[0][0][pos.ctm & 1];
  for (int c = 0; c < 2; c++)
    for (int t = PAWN; t <= KING; t++)
      for (Bitboard b = pos.pieces[c][t]; b;) key ^= pieceKeys[c][t][popLowBit(b)];
  key ^= castleTerm(pos.moved & LAST_RANKS);
  if (pos.ep) key ^= pieceKeys[1][0][lowBit(pos.ep)];
  return key;
}

std::uint64_t computePawnKingKey(const Position& pos) {
  std::uint64_t key = 0;
  for (int c = 0; c < 2; c++) {
    for (Bitboard b = pos.pieces[c][PAWN]; b;) key ^= pawnKingKeys[c][PAWN][popLowBit(b)];
    for (Bitboard b = pos.pieces[c][KING]; b;) key ^= pawnKingKeys[c][KING][popLowBit(b)];
  }
  return key;
}
