// The root search: one iteration over the legal root moves. The first iteration builds the
// list and orders it by full-window scores; later ones search it principal-variation style
// and move the new best move to the front.
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

namespace {

struct RootMove {
  Move mv;
  int score;
};

// The root move list of the current search, rebuilt by its first iteration.
RootMove lst[256];
int lstCount = 0;

[[noreturn]] void rootAssertionFailed(const char* expression) {
  std::fprintf(stderr, "search: searchRoot: Assertion `%s' failed.\n", expression);
  std::abort();
}

}  // namespace

// The root extends a check by a full ply. A pawn move gets 1 for reaching the seventh rank
// and 1 for a square no enemy pawn can reach any more, at most 2 in all.
int searchcore::rootExtension(const Position& root, Move m, int checks, Bitboard passed) {
  const int s = sideToMove(root);
  if ((root.pieces[s][PAWN] & squareBit(moveFrom(m))) == 0) return checks ? 2 : 0;
  const Bitboard toBit = squareBit(moveTo(m));
  const int e = 2 * checks + ((toBit & seventhRank(s)) ? 1 : 0) + ((toBit & passed) ? 1 : 0);
  return e < 2 ? e : 2;
}

int searchcore::rootMoveCount() { return lstCount; }
Move searchcore::rootMoveAt(int i) { return i >= 0 && i < lstCount ? lst[i].mv : 0; }

int searchRoot(Position& root, int depth, int alpha, int beta, Move* pv) {
  // 1. A fresh count of new best moves for the time rules.
  bestChanges = 0;
  if (periodicCheck()) return 0;
  const int plies = depth / 2;
  pv[0] = 0;
  const int s = sideToMove(root), o = s ^ 1;

  // 2. The first iteration lists the legal moves in the staged generator's order (which
  // hands out no under-promotions) and starts the node count afresh.
  if (plies == 1) {
    Move moves[256];
    lstCount = legalRootMoves(root, moves);
    for (int i = 0; i < lstCount; ++i) lst[i] = RootMove{moves[i], 0};
    nodeCount = 0;
  }

  // 3.
  const Bitboard passed = passedTargets(root, s);
  int best = -INFINITE;
  int legal = 0;
  if (abortSearch) return 0;

  // 4. Every root move in list order.
  Move buffer[PV_LENGTH];
  for (int i = 0; i < lstCount; ++i) {
    const Move m = lst[i].mv;
    Position child;
    make(root, child, m);
    child.incheck = kingInCheck(child, o);
    ++legal;
    buffer[0] = 0;

    int v;
    if (isRepetition(child)) {
      if (abortSearch) return 0;
      v = 0;
      buffer[0] = 0;
    } else {
      const int d = depth - 2 + rootExtension(root, m, child.incheck, passed);
      if (plies == 1) {
        // Iteration 1: every move with the full window; the scores order iteration 2.
        v = -searchPV(child, -INFINITE, INFINITE, d, 1, buffer);
        if (abortSearch) return 0;
        lst[i].score = v;
        firstIterationStage = ROOT_MOVE_SCORED;  // from now on a deadline may cut the iteration
      } else if (legal == 1) {
        v = -searchPV(child, -beta, -alpha, d, 1, buffer);
        if (abortSearch) return 0;
      } else {
        v = -search(child, -alpha, d, 1, buffer, 0);
        if (abortSearch) return 0;
        if (alpha < v && v < beta) {
          v = -searchPV(child, -beta, -alpha, d, 1, buffer);
          if (abortSearch) return 0;
        }
      }
    }

    // 5. A new best root move: from iteration 5 on it is reported at once.
    if (v > best) {
      setPv(pv, m, buffer);
      ++bestChanges;
      if (plies > 4) {
        double elapsed = clockNow() - searchStart;
        if (elapsed < 0) elapsed = 0;
        char score[16], text[PV_LENGTH * 6 + 8];
        scoreText(v, score);
        pvToText(pv, text);
        const std::uint64_t nps = elapsed > 0 ? std::uint64_t(double(nodeCount) / elapsed) : 0;
        uciOut("info depth %d time %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", plies,
               int(elapsed * 1000), nodeCount, score, nps, text);
      }
      if (v >= beta) {
        best = v;
        break;
      }
      if (v > alpha) alpha = v;
      best = v;
    }
    // 6.
    if (abortSearch) return 0;
  }

  // 5. An interrupted iteration leaves the list as it was.
  if (abortSearch) return 0;

  if (plies == 1) {
    // 6. Order by the first iteration's scores (this exchange sort, not a stable one), and
    // find an easy move: more than 150 ahead of the second. A single legal move is an easy
    // move too (nothing to compare; the list holds no second entry of this search).
    for (int i = 0; i + 1 < lstCount; ++i)
      for (int j = i + 1; j < lstCount; ++j)
        if (lst[j].score > lst[i].score) {
          const RootMove t = lst[i];
          lst[i] = lst[j];
          lst[j] = t;
        }
    if (lstCount >= 2)
      easyMove = lst[0].score - 150 > lst[1].score ? lst[0].mv : 0;
    else
      easyMove = lstCount == 1 ? lst[0].mv : 0;
  } else if (lstCount > 0) {
    // 7. The best move goes to the front; the others keep their order.
    int found = 0;
    while (found < lstCount && lst[found].mv != pv[0]) ++found;
    if (found == lstCount) rootAssertionFailed("lst[s].mv == pv[0]");
    const RootMove front = lst[found];
    for (int j = found; j > 0; --j) lst[j] = lst[j - 1];
    lst[0] = front;
  }

  // 8. No legal move: checkmate or stalemate.
  if (legal == 0) return root.incheck ? -MATE : 0;
  return best;
}
