// The quiescence search: resolves captures (and, at its first ply, checks) at the leaves of
// the main searches. Fail-soft; no repetition test, no killer or history update.
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

namespace {

constexpr int DELTA_MARGIN = 60;  // centipawns added to the captured piece's value

int qsearchMoves(Position& pos, int alpha, int beta, int qdepth, int ply, Move* pv, Move hashMove,
                 int eval);

}  // namespace

// The node's answers that need no move, kept apart from the move loop: most nodes end here
// (on the table or standing pat), and they should not pay for the loop's registers and frame.
int qsearch(Position& pos, int alpha, int beta, int qdepth, int ply, Move* pv) {
  // 1. Periodic check.
  if (periodicCheck()) return 0;

  // 2. A zero-window node may cut off on the table and stores its result there.
  pv[0] = 0;
  Move hashMove = 0;
  const bool zeroWindow = alpha + 1 == beta;

  // 3. The table gives the first move to try, and in zero-window nodes possibly the answer.
  if (TransEntry e; ttProbe(tt, pos.key, e)) {
    hashMove = e.move;
    if (zeroWindow && qdepth <= e.depth && ttCuts(e, beta)) return scoreFromTT(e.score, ply);
  }

  // 4-5. The static score; far below the first quiescence ply only checks go on.
  const int eval = evaluate(pos);
  if (qdepth < -25 && !pos.incheck) return eval;
  if (ply >= MAX_SEARCH_PLY) return eval;  // bounds a chain of checks that answer checks

  // 7. Stand pat (out of check): the side to move may decline every capture.
  if (!pos.incheck && eval >= beta) return eval;
  return qsearchMoves(pos, alpha, beta, qdepth, ply, pv, hashMove, eval);
}

namespace {

[[gnu::noinline]] int qsearchMoves(Position& pos, int alpha, int beta, int qdepth, int ply, Move* pv,
                                   Move hashMove, int eval) {
  const bool zeroWindow = alpha + 1 == beta;
  const int s = sideToMove(pos), o = s ^ 1;
  MoveGenerator g;
  int best, legal;
  bool checksOnly;
  if (pos.incheck) {
    // 6. In check every evasion is tried; no stand-pat.
    genInit(pos, g, 3, hashMove, killerAt(checkKiller1, ply), killerAt(checkKiller2, ply));
    best = -INFINITE;
    legal = 0;
    checksOnly = false;
  } else {
    // 7. Below beta the static score is the floor. The counter starts at 1, so a quiet
    // position is never declared stalemate here.
    if (eval > alpha) alpha = eval;
    best = eval;
    legal = 1;
    checksOnly = qdepth == 0;
    genInit(pos, g, checksOnly ? 1 : 2, hashMove, 0, 0);
  }

  Move buffer[PV_LENGTH];
  buffer[0] = 0;
  Move m;
  const Bitboard exposing = exposingSquares(pos);  // from-squares that need the legality test
  while ((m = nextMove(g)) != 0) {
    // 8.1 Under-promotions are never searched below the root.
    if (m > 0x4fff) continue;
    const int to = moveTo(m);
    const int kind = moveKind(m);

    // 8.2 Delta pruning: a capture that cannot lift the score to alpha even with the margin
    // is skipped before it is made; it still counts as a node. Where the margin alone
    // reaches alpha no victim can fall short, and its type is not looked up.
    if (!pos.incheck && kind <= KIND_EP && alpha > eval + DELTA_MARGIN) {
      const int victim = victimTypeOn(pos, o, to);
      if (alpha > eval + DELTA_MARGIN + (victim ? pieceValue[victim] : 0) && !givesCheck(pos, m)) {
        ++nodeCount;
        continue;
      }
    }

    // 8.3-8.4 Make it; a move that leaves the own king attacked is taken back from the count.
    Position child;
    if (!makeLegal(pos, child, m, exposing)) continue;
    ++legal;

    // 8.5 At the first ply a quiet move (the hash move may be one) must give check.
    const bool tactical = kind == KIND_EP || kind > KIND_CASTLE || child.capturedPiece != 0;
    if (checksOnly && !tactical && !pos.incheck && !child.incheck) continue;

    // 8.6 Search the child.
    const int v = -qsearch(child, -beta, -alpha, qdepth - 2, ply + 1, buffer);
    if (abortSearch) return 0;

    // 8.7 Fail-soft bookkeeping.
    if (v <= best) continue;
    if (v > alpha) {
      setPv(pv, m, buffer);
      alpha = v;
    }
    best = v;
    if (v >= beta) break;
  }

  // 9-10. In check without a legal evasion: mate.
  if (abortSearch) return 0;
  if (legal == 0) best = matedIn(ply);

  // 11. Zero-window nodes store a bound; the first quiescence ply as depth 0, deeper as -2.
  if (zeroWindow) {
    const int d = qdepth >= 0 ? 0 : -2;
    if (best >= beta)
      ttStore(tt, pos.key, d, scoreToTT(best, ply), 2, pv[0]);
    else
      ttStore(tt, pos.key, d, scoreToTT(best, ply), 1, 0);
  }
  return best;
}

}  // namespace
