/*
 * Defines the shared game and search globals, works out which rook a castling move uses from the
 * squares still untouched, and tests a record against the limits for playing from it.
 */
#include "board/board.h"
#include "movegen/movegen.h"

std::uint64_t nodeCount = 0;
Position gameHistory[GAME_HISTORY_SIZE];
int gameIndex = 0;
bool chess960 = false;

int castlingRook(const Position& pos, int from, int to) {
  // Bit 2 of the target tells the g-file (6) from the c-file (2): e8c8 has to = 58, giving rank
  // base 56 and corner a8.
  const int corner = (to & 0x38) | ((to & 4) ? 7 : 0);
  if (!(pos.moved & squareBit(corner))) return corner;
  const Bitboard rank = Bitboard(0xff) << (from & 0x38);
  // With the king on h8 the shift drops the bit, so the h-side mask is empty and the corner is
  // returned.
  const Bitboard side = (to & 4) ? ~((squareBit(from) << 1) - 1) : squareBit(from) - 1;
  Bitboard rooks = ~pos.moved & rank & side & pos.pieces[from >= 56 ? BLACK : WHITE][ROOK];
  if (!rooks) return corner;
  if (to & 4)
    while (rooks & (rooks - 1)) rooks &= rooks - 1;  // the highest
  return lowBit(rooks);
}

const char* positionProblem(const Position& pos) {
  for (int c = 0; c < 2; c++) {
    if (popCount(pos.pieces[c][KING]) != 1) return "not exactly one king a side";
    if (popCount(pos.pieces[c][0]) > 16) return "more than 16 pieces a side";
    if (popCount(pos.pieces[c][PAWN]) > 8) return "more than 8 pawns a side";
    if (pos.pieces[c][PAWN] & LAST_RANKS) return "a pawn on the first or last rank";
  }
  // Checked last: the attack test needs both kings in place.
  if (kingInCheck(pos, (pos.ctm & 1) ^ 1)) return "the side not to move is in check";
  return nullptr;
}

bool positionPlayable(const Position& pos) { return positionProblem(pos) == nullptr; }
