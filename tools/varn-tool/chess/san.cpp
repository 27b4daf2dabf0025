/*
 * Turns a legal move into SAN: one list of the position's legal moves both rejects a move that is
 * not in it and finds the pieces that could be confused with the mover, and playing the move then
 * decides the check or mate sign.
 */
#include "tools/varn-tool/chess/san.h"

#include "tools/varn-tool/chess/rules.h"

namespace {

int pieceOn(const Position& pos, int colour, int square) {
  for (int t = PAWN; t <= KING; ++t)
    if (pos.pieces[colour][t] & squareBit(square)) return t;
  return 0;
}

}  // namespace

std::string sanText(const Position& pos, Move m) {
  Move moves[LEGAL_MOVE_BUFFER];
  const int n = legalMoves(pos, moves);
  bool legal = false;
  for (int i = 0; i < n && !legal; ++i) legal = moves[i] == m;
  if (!legal) return "";

  const int us = sideToMove(pos);
  const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
  const int piece = pieceOn(pos, us, from);
  // The target square of an en passant capture is empty, so the occupancy test alone would miss
  // it.
  const bool capture = kind == KIND_EP || (pos.pieces[us ^ 1][ALL] & squareBit(to));
  auto square = [](std::string& s, int sq) {
    s += char('a' + (sq & 7));
    s += char('1' + (sq >> 3));
  };

  std::string s;
  if (kind == KIND_CASTLE) {
    s = (to & 7) == 6 ? "O-O" : "O-O-O";
  } else if (piece == PAWN) {
    if (capture) {
      s += char('a' + (from & 7));
      s += 'x';
    }
    square(s, to);
    if (kind >= KIND_PROMO_Q) {
      static const char promoted[] = "QNRB";  // the kinds' order
      s += '=';
      s += promoted[kind - KIND_PROMO_Q];
    }
  } else {
    s += " PNBRQK"[piece];
    // Another piece of the same kind that can go to the same square asks for the from-file,
    // or the from-rank when that file is shared, or both.
    bool rival = false, sameFile = false, sameRank = false;
    for (int i = 0; i < n; ++i) {
      const int f = moveFrom(moves[i]);
      if (moveTo(moves[i]) != to || f == from || pieceOn(pos, us, f) != piece) continue;
      rival = true;
      sameFile |= (f & 7) == (from & 7);
      sameRank |= (f >> 3) == (from >> 3);
    }
    // With queens on e4, h4 and h1, h4 to e1 meets a rival on its file and one on its rank, giving
    // "Qh4e1"; rooks on a1 and a5 give "R1a3". Pinned rivals don't count, since the list holds
    // legal moves only.
    if (rival && (!sameFile || sameRank)) s += char('a' + (from & 7));
    if (rival && sameFile) s += char('1' + (from >> 3));
    if (capture) s += 'x';
    square(s, to);
  }

  Position next;
  playMove(pos, next, m);
  // A stalemating move gets no sign, because replies are counted only when in check.
  if (next.incheck) {
    Move replies[LEGAL_MOVE_BUFFER];
    s += legalMoves(next, replies) == 0 ? '#' : '+';
  }
  return s;
}
