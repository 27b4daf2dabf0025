#include "board/board.h"
#include "movegen/movegen.h"

THREAD_OWN std::uint64_t nodeCount = 0;
Position gameHistory[GAME_HISTORY_SIZE];
int gameIndex = 0;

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
