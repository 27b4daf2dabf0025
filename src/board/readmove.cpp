// Reading a move given as text: the move of the position whose own text is exactly the
// given one.
#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"

bool textToMove(const Position& cur, Position& next, const char* text) {
  if (!text) return false;
  // Room beyond the 218 moves a legal position can have: a record read from a nonsense FEN
  // may hold up to 64 pieces, and none makes more than 27 moves.
  Move moves[2048];
  int n = genAllMoves(cur, moves);
  for (int i = 0; i < n; i++) {
    char moveText[8];
    moveToText(cur, moves[i], moveText);
    if (std::strcmp(moveText, text) != 0) continue;
    // Made into a scratch record first, so that next is only written on success.
    Position child;
    if (!make(cur, child, moves[i])) return false;
    int c = child.ctm & 1;
    child.incheck = child.pieces[c][KING] ? kingInCheckByMap(child, c) : 0;
    next = child;
    return true;
  }
  return false;
}
