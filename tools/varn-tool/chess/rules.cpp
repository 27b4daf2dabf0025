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
    moveToText(pos, moves[i], t);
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

std::string chess960Start(int n) {
  n = ((n % 960) + 960) % 960;
  char rank[9] = "........";
  // The n-th free square (from the a-file) of the rank.
  auto place = [&rank](int k, char piece) {
    for (int f = 0; f < 8; ++f)
      if (rank[f] == '.' && k-- == 0) {
        rank[f] = piece;
        return;
      }
  };
  rank[2 * (n % 4) + 1] = 'B';  // the light-squared bishop on b, d, f or h
  n /= 4;
  rank[2 * (n % 4)] = 'B';      // the dark-squared one on a, c, e or g
  n /= 4;
  place(n % 6, 'Q');
  n /= 6;
  // The two knights on two of the five squares left: the n-th of the ten pairs.
  static const int knightPairs[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                         {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  place(knightPairs[n][1], 'N');
  place(knightPairs[n][0], 'N');
  // Rook, king, rook on the three squares left.
  place(0, 'R');
  place(0, 'K');
  place(0, 'R');
  std::string black(rank);
  for (char& c : black) c = char(c - 'A' + 'a');
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w KQkq - 0 1";
}
