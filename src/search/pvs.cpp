// The principal-variation search: nodes with an open window, where an exact score and a best
// line are wanted. It never cuts off on the table and never prunes; it spends effort instead
// (internal iterative deepening, singular, capture and check extensions).
#include "driver/driver.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

int searchPV(Position& pos, int alpha, int beta, int depth, int ply, Move* pv) {
  // 1. Periodic check.
  if (periodicCheck()) return 0;

  // 2. Below depth 2 the quiescence search answers with the same window.
  if (depth < 2) return qsearch(pos, alpha, beta, 0, ply, pv);

  // 3. The table only suggests a move here, whatever bound it holds.
  pv[0] = 0;
  Move hashMove = 0;
  int ttScore = 0;
  if (TransEntry e; ttProbe(tt, pos.key, e)) {
    hashMove = e.move;
    ttScore = e.score;
  }
  const Move probedMove = hashMove;  // the only move tested for singularity

  // The killers of the ply as they stand when the node starts: late moves are counted
  // against these values, whatever the internal deepening and the singular-move test below
  // (searches of this same ply) do to the tables meanwhile.
  const Move k1 = killerAt(killer1, ply), k2 = killerAt(killer2, ply);

  Move buffer[PV_LENGTH];
  buffer[0] = 0;

  // 4. Internal iterative deepening: without a table move, a shallower search finds one.
  if (hashMove == 0 && depth > 9) {
    searchPV(pos, alpha, beta, depth - 4, ply, buffer);
    if (abortSearch) return 0;
    hashMove = buffer[0];
  }

  // 5. The generator, with the killers of the ply as they stand now (the internal deepening
  // may have found new ones).
  const int s = sideToMove(pos);
  MoveGenerator g;
  if (pos.incheck)
    genInit(pos, g, 3, hashMove, killerAt(checkKiller1, ply), killerAt(checkKiller2, ply));
  else
    genInit(pos, g, 0, hashMove, killerAt(killer1, ply), killerAt(killer2, ply));
  const Bitboard seventh = seventhRank(s);

  int best = -INFINITE;
  int a = alpha;
  int legal = 0;
  int lmrCount = 0;
  std::uint16_t quiets[256];
  int quietCount = 0;
  int cutIndex = -1;

  Move m;
  const Bitboard exposing = exposingSquares(pos);  // from-squares that need the legality test
  while ((m = nextMove(g)) != 0) {
    // 6.1 Under-promotions are never searched below the root.
    if (m > 0x4fff) continue;

    // 6.2-6.3 Make it; a move that leaves the own king attacked is taken back from the count.
    Position child;
    if (!makeLegal(pos, child, m, exposing)) continue;
    ++legal;

    int v;
    bool repetition = false;
    bool tactical = false, quiet = false;
    int quietIndex = -1;
    if (isRepetition(child)) {
      // 6.4 A repetition is a draw, searched no further and not classified.
      if (abortSearch) return 0;
      v = 0;
      buffer[0] = 0;
      repetition = true;
    } else {
      // 6.5 Classify the move and find its extension.
      const int to = moveTo(m), kind = moveKind(m);
      const Bitboard toBit = squareBit(to);
      const int victim = child.capturedPiece;  // make has recorded what the move took
      tactical = victim != 0 || kind == KIND_EP || kind == KIND_PROMO_Q;
      quiet = !tactical && !pos.incheck;
      const int checks = child.incheck;
      const bool pawnMove = child.movedPiece == PAWN;
      const int toSeventh = pawnMove && (toBit & seventh);
      // A capture of a piece by a piece that does not lose material recaptures the balance.
      const bool goodCapture = !pos.incheck && !pawnMove && kind == KIND_NORMAL && victim > PAWN &&
                               see(pos, m, 0) >= 0;
      int interest = pos.incheck + checks + toSeventh;
      if (goodCapture) interest = 1;
      int extension = 0;
      if (toSeventh)
        extension = 1 + checks;
      else if (goodCapture)
        extension = 1 + checks;
      else if (checks)
        extension = 1;
      else if (m == probedMove && depth >= 10) {
        // Singular move: if no other move comes within 80 of the table's score, the table
        // move is the only good one and is searched one half-ply deeper.
        const int v2 = search(pos, ttScore - 80, depth - 8, ply, buffer, m);
        if (abortSearch) return 0;
        if (v2 <= ttScore - 80) extension = 1;
      }
      if (quiet && quietCount < 256) {
        quietIndex = quietCount;
        quiets[quietCount++] = std::uint16_t(child.movedPiece << 6 | to);
      }

      // 6.6 Late quiet moves, the killers of the ply not counted.
      const bool late = quiet && interest == 0;
      if (late && m != k1 && m != k2) ++lmrCount;

      if (legal == 1) {
        // 6.7 The first legal move gets the full window.
        v = -searchPV(child, -beta, -a, depth - 2 + extension, ply + 1, buffer);
        if (abortSearch) return 0;
      } else {
        // 6.8 Later moves: a zero-window test first (reduced for late quiet moves), the
        // full window only when the result lies strictly inside it.
        bool done = false;
        if (late && depth > 5 && lmrCount > 4 && (depth > 9 || lastMoveThreat(child) == 0)) {
          const int r = int(2.0 + reductionTable[lmrCount < 256 ? lmrCount : 255]);
          v = -search(child, -a, depth - 2 - r + extension, ply + 1, buffer, 0);
          if (abortSearch) return 0;
          done = v <= a;
        }
        if (done) continue;
        v = -search(child, -a, depth - 2 + extension, ply + 1, buffer, 0);
        if (abortSearch) return 0;
        if (a < v && v < beta) {
          v = -searchPV(child, -beta, -a, depth - 2 + extension, ply + 1, buffer);
          if (abortSearch) return 0;
        }
      }
    }

    // 6.9 Fail-soft bookkeeping.
    if (v <= best) continue;
    if (v > a) {
      setPv(pv, m, buffer);
      a = v;
    }
    best = v;
    if (v < beta) continue;

    // 6.10 Cut-off, with the killer update of the zero-window search. A repetition's move
    // was never classified and updates nothing.
    if (!repetition) {
      noteCutoffKiller(pos, tactical, quiet, ply, m);
      if (quiet) cutIndex = quietIndex;
    }
    break;
  }

  // 7-8. No legal move: mate or stalemate.
  if (abortSearch) return 0;
  if (legal == 0) best = pos.incheck ? matedIn(ply) : 0;

  // 9. History, only after a quiet cut-off.
  if (cutIndex >= 0) updateHistory(s, quiets, quietCount, cutIndex);

  // 10. The table: an upper bound below the window, a lower bound above it, else exact.
  if (best <= alpha)
    ttStore(tt, pos.key, depth, scoreToTT(best, ply), 1, 0);
  else if (best >= beta)
    ttStore(tt, pos.key, depth, scoreToTT(best, ply), 2, pv[0]);
  else
    ttStore(tt, pos.key, depth, scoreToTT(best, ply), 3, pv[0]);
  return best;
}
