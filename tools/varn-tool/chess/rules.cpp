// Legal moves and the adjudicated endings, on the engine library's own move generation.
#include "tools/varn-tool/chess/rules.h"

#include <cstring>

#include "movegen/movegen.h"


int legalMoves(const Position& pos, Move* out) {
  // The pseudo-legal list of a playable position is longer, though never 512.
  Move pseudo[512];
  const int n = genAllMoves(pos, pseudo);
  const int mover = sideToMove(pos);
  int count = 0;
  for (int i = 0; i < n; i++) {
    const Move m = pseudo[i] & 0xffff;
    Position child;
    if (make(pos, child, m) && !kingInCheck(child, mover)) out[count++] = m;
  }
  return count;
}

bool playMove(const Position& pos, Position& next, Move m) {
  Move moves[LEGAL_MOVE_BUFFER];
  const int n = legalMoves(pos, moves);
  for (int i = 0; i < n; ++i)
    if (moves[i] == m) {
      make(pos, next, m);
      next.incheck = kingInCheck(next, sideToMove(next));
      return true;
    }
  return false;
}

Move legalMoveOfText(const Position& pos, const char* text) {
  Move moves[LEGAL_MOVE_BUFFER];
  const int n = legalMoves(pos, moves);
  for (int i = 0; i < n; ++i) {
    char t[8];
    moveToText(moves[i], t);
    if (std::strcmp(t, text) == 0) return moves[i];
  }
  return 0;
}

bool playMoveText(const Position& pos, Position& next, const char* text) {
  const Move m = legalMoveOfText(pos, text);
  return m != 0 && playMove(pos, next, m);
}

bool deadPosition(const Position& pos) {
  Bitboard heavy = 0, knights = 0, bishops = 0;
  for (int c = 0; c < 2; ++c) {
    heavy |= pos.pieces[c][PAWN] | pos.pieces[c][ROOK] | pos.pieces[c][QUEEN];
    knights |= pos.pieces[c][KNIGHT];
    bishops |= pos.pieces[c][BISHOP];
  }
  if (heavy) return false;
  const int minors = popCount(knights | bishops);
  if (minors <= 1) return true;
  constexpr Bitboard DARK = 0xaa55aa55aa55aa55ULL;
  return !knights && (!(bishops & DARK) || !(bishops & ~DARK));
}

Verdict rulesVerdict(const Position* line, int ply, int quiet) {
  const Position& pos = line[ply];
  Move moves[LEGAL_MOVE_BUFFER];
  if (legalMoves(pos, moves) == 0) return pos.incheck ? Verdict::Mate : Verdict::Stalemate;
  // Only the positions since the last capture or pawn move, with the same side to move.
  int seen = 0;
  for (int k = ply; k >= 0 && k >= ply - quiet; k -= 2) seen += line[k].key == pos.key;
  if (seen >= 3) return Verdict::Repetition;
  if (quiet >= 100) return Verdict::FiftyMoves;
  if (deadPosition(pos)) return Verdict::DeadPosition;
  return Verdict::Playing;
}

int materialPoints(const Position& pos, int colour) {
  const Bitboard* p = pos.pieces[colour & 1];
  return popCount(p[PAWN]) + 3 * popCount(p[KNIGHT] | p[BISHOP]) + 5 * popCount(p[ROOK]) +
         9 * popCount(p[QUEEN]);
}
