// Helpers shared by the search functions of this folder only (the other subsystems include
// search.h). Everything here is inline and allocation-free: it runs at every node.
#pragma once

#include "board/board.h"
#include "movegen/make.h"
#include "movegen/movegen.h"
#include "search/search.h"

// The helpers live in their own namespace: other subsystems have inline helpers of the same
// names, and two inline definitions of one name would silently replace each other.
namespace searchcore {

// Below this distance from the root a node stops searching and answers with its static
// score. Ordinary searches never come near it (outside the quiescence search a ply costs at
// least one half-ply, but for a few pawn and capture extensions); it bounds the one unbounded
// path, a quiescence chain of check evasions that each give check again, and with it the
// stack (a frame is about 3 KB).
constexpr int MAX_SEARCH_PLY = 600;

// The periodic check, done on entry to every node (quiescence nodes included). Returns true
// when the node must return 0 at once. The input is polled once every 65536 node entries
// (every 1024 while pondering); the clock is read every 1024, so that the deadlines are kept
// to well under a millisecond (65536 entries take tens of milliseconds, more than the reserve
// of a fast game).
constexpr std::uint32_t CLOCK_CHECK_MASK = 0x3ff;
constexpr std::uint32_t INPUT_POLL_MASK = 0xffff;
bool periodicCheckSlow();
bool helperCheck();  // a helper thread's part of it
inline bool periodicCheck() {
  if ((++tickCount & CLOCK_CHECK_MASK) != 0) return false;
  return periodicCheckSlow();
}

inline Move killerAt(const Move* table, int ply) { return ply < KILLER_PLIES ? table[ply] : 0; }

// Killer update at a cut-off; plies beyond the tables have no slots and are left alone.
inline void pushKiller(Move* first, Move* second, int ply, Move m) {
  if (ply >= KILLER_PLIES || m == first[ply]) return;
  second[ply] = first[ply];
  first[ply] = m;
}

// Makes m into child and keeps it only when it does not leave the mover's own king attacked
// (such a move is taken back from the node count); a kept child gets its check flag. make's
// code is inlined here, into each search's move loop. The child's table bucket and its
// pawn-structure cache entry start loading at once: the child's evaluation reads the entry
// right after its table probe, and both misses then overlap instead of following each other.
// (Most moves keep the parent's entry, already in the cache; a test for that cost more than
// the prefetch.)
inline bool makeLegal(const Position& pos, Position& child, Move m, Bitboard exposing) {
  if (!makeInline(pos, child, m)) return false;
  ttPrefetch(tt, child.key);
  prefetchLine(pawnCacheEntry(child.pawnKingKey));
  if (leavesKingInCheck(pos, child, m, exposing)) {
    --nodeCount;
    return false;
  }
  child.incheck = childInCheck(pos, child, m);
  return true;
}

// The killers after a cut-off by m: in check, a move that is not tactical goes to the check
// killers; otherwise a quiet move goes to the ordinary ones; a tactical cut-off changes none.
inline void noteCutoffKiller(const Position& pos, bool tactical, bool quiet, int ply, Move m) {
  if (pos.incheck && !tactical)
    pushKiller(checkKiller1, checkKiller2, ply, m);
  else if (quiet)
    pushKiller(killer1, killer2, ply, m);
}

// pv = m followed by the child's line: at most 63 moves, index 63 always 0.
inline void setPv(Move* pv, Move m, const Move* child) {
  pv[0] = m;
  int i = 0;
  for (; i < PV_LENGTH - 2 && child[i] != 0; ++i) pv[i + 1] = child[i];
  pv[i + 1] = 0;
  pv[PV_LENGTH - 1] = 0;
}

// Type (1..6) of colour c's piece on square sq, 0 when c has none there.
inline int victimTypeOn(const Position& pos, int c, int sq) {
  Bitboard b = squareBit(sq);
  if ((pos.pieces[c][ALL] & b) == 0) return 0;
  for (int t = PAWN; t <= KING; ++t)
    if (pos.pieces[c][t] & b) return t;
  return 0;
}

// The seventh rank seen from colour c: rank 7 for white, rank 2 for black.
inline Bitboard seventhRank(int c) { return c == WHITE ? 0x00ff000000000000ULL : 0x000000000000ff00ULL; }

// The far-half squares on which a pawn of colour s could no longer be stopped or taken by an
// enemy pawn: every square ahead of an enemy pawn on its own and the two neighbouring files
// (its stop square and capture squares, filled towards its promotion rank) is removed.
inline Bitboard passedTargets(const Position& pos, int s) {
  Bitboard p = pos.pieces[s ^ 1][PAWN];
  Bitboard f;
  if (s == WHITE) {  // black pawns run down the board
    f = fillDown((p >> 8) | pawnAttacks(p, BLACK));
    return 0xffffffff00000000ULL & ~f;
  }
  f = fillUp((p << 8) | pawnAttacks(p, WHITE));
  return 0x00000000ffffffffULL & ~f;
}

// A transposition-table cut-off test shared by the zero-window and quiescence searches: a
// lower bound (bit 2) that reaches beta, or an upper bound (bit 1) below it. The stored score
// is compared unadjusted.
inline bool ttCuts(const TransEntry& e, int beta) {
  return ((e.type & 2) && beta <= e.score) || ((e.type & 1) && beta > e.score);
}

// The history update after a quiet cut-off: quiets holds the quiet moves made at the node
// (moved piece type << 6 | to-square) in the order made; the one at cutIndex caused the
// cut-off and counts as good, all others as bad. One aging pass when a touched counter
// passes 20000.
void updateHistory(int s, const std::uint16_t* quiets, int count, int cutIndex);

// The reply to ponder on, kept with the best move it answers, so that "bestmove" never pairs a
// move with the reply to another one. It changes after finished iterations: a variation with
// a second move sets both, a one-move variation keeps the earlier pair. The line of a stopped
// iteration counts only for a best move no finished iteration had chosen (a new best move
// reported during the iteration, or the first iteration's): that line was searched to its
// end, and the move has no other reply. A stopped iteration's line for the move already
// chosen is not finished; the finished iteration's reply stays.
struct PonderReply {
  Move best = 0;   // the move the reply answers
  Move reply = 0;  // 0: no reply to ponder on
  void afterIteration(const Move* pv) {
    if (pv[0] != 0 && pv[1] != 0) best = pv[0], reply = pv[1];
  }
  void afterStop(const Move* pv, Move finishedBest) {
    if (pv[0] != 0 && pv[1] != 0 && pv[0] != finishedBest) best = pv[0], reply = pv[1];
  }
};

// The root's extension of move m (half-plies), shared by the root searches: checks is the
// child's check flag, passed the side to move's passedTargets.
int rootExtension(const Position& root, Move m, int checks, Bitboard passed);

// Several root lines (multipv.cpp), for MultiPV above 1: one iteration like searchRoot's,
// whose result is the best line (pv, and the score returned); reportRootLines then writes
// the iteration's lines, one "info" line each.
int searchRootLines(Position& root, int depth, Move* pv);
void reportRootLines(int depth, int milliseconds, std::uint64_t nps);
// The lines of the last finished iteration of searchRootLines, best first: their moves,
// scores and replies (0 where a line has no second move), at most max. Returns the count.
int finishedRootLines(Move* moves, int* scores, Move* replies, int max);
// One "info" line of a variation: with line > 0 it carries "multipv <line>" after the depth.
// Writing the variation also sets bestMoveText (pvToText).
void infoLine(int depth, int line, int milliseconds, int score, std::uint64_t nps, const Move* pv);

// The root move list of the current search (for tests): count and the move at index i.
int rootMoveCount();
Move rootMoveAt(int i);

}  // namespace searchcore
