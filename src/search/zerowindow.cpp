// The zero-window search: is the node worth at least beta? Fail-soft (below beta an upper
// bound, at or above it a lower bound). Nearly all of the search's selectivity lives here.
#include <cstdlib>

#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

namespace {

// Indexed by depth - 2 (half-plies).
constexpr int futilityMargin[10] = {100, 112, 200, 212, 231, 244, 262, 275, 325, 337};
constexpr int razorMargin[6] = {150, 300, 300, 375, 375, 375};

}  // namespace

void searchcore::updateHistory(int s, const std::uint16_t* quiets, int count, int cutIndex) {
  bool age = false;
  for (int i = 0; i < count; ++i) {
    const int type = quiets[i] >> 6, to = quiets[i] & 63;
    std::uint64_t& c = i == cutIndex ? historyGood[s][type][to] : historyBad[s][type][to];
    if (++c > 20000) age = true;
  }
  if (age) ageHistory();
}

namespace {

int searchDeep(Position& pos, int beta, int depth, int ply, Move* pv, Move exclude);
int searchMoves(Position& pos, int beta, int depth, int ply, Move* pv, Move exclude, Move hashMove,
                int eval);

}  // namespace

// The node's first steps, kept apart from the rest: about half of the calls go on to the
// quiescence search, and they should not pay for the full node's registers and frame.
int search(Position& pos, int beta, int depth, int ply, Move* pv, Move exclude) {
  // 1. Periodic check.
  if (periodicCheck()) return 0;

  // 2. Below depth 2 the quiescence search answers, with the window (beta - 1, beta).
  if (depth < 2) return qsearch(pos, beta - 1, beta, 0, ply, pv);
  return searchDeep(pos, beta, depth, ply, pv, exclude);
}

namespace {

[[gnu::noinline]] int searchDeep(Position& pos, int beta, int depth, int ply, Move* pv, Move exclude) {
  // 3-4. The table: a bound that decides the question ends the node; otherwise its move
  // is tried first. The singular-move test (exclude != 0) neither reads nor writes it.
  pv[0] = 0;
  Move hashMove = 0;
  if (exclude == 0) {
    if (TransEntry e; ttProbe(tt, pos.key, e)) {
      if (depth <= e.depth && ttCuts(e, beta)) return scoreFromTT(e.score, ply);
      hashMove = e.move;
    }
  }

  // 5. One static evaluation serves the null-move, razoring and futility tests.
  const int s = sideToMove(pos);
  const int eval = evaluate(pos);
  Move buffer[PV_LENGTH];
  buffer[0] = 0;

  // 6. Null move: the side to move is already at beta and could pass. Not in check, not
  // near mate scores, and not with kings and pawns only (zugzwang).
  if (!pos.incheck && std::abs(beta) <= MATE_BOUND && beta <= eval && pos.phase > 0) {
    if (depth <= 5) {
      // Static null move: a margin over beta, less what the opponent threatens to win. The
      // threat is never negative: where the margin alone passes the score it is not measured.
      const int t = depth <= 3 ? beta : beta + 16;
      if (t <= eval && t <= eval - 20 * hangingThreat(pos)) return beta;
    } else {
      Position nullChild;
      make(pos, nullChild, 0);
      ttPrefetch(tt, nullChild.key);
      const int rdepth = depth < 16 ? depth - 8 : depth - 10;
      const int v = -search(nullChild, 1 - beta, rdepth, ply + 1, buffer, 0);
      if (abortSearch) return 0;
      if (std::abs(v) <= MATE_BOUND && v >= beta) {
        if (depth <= 11) return beta;
        // Deep nodes verify the cut-off with a reduced search of the position itself.
        const int w = search(pos, beta, depth - 10, ply, buffer, 0);
        if (abortSearch) return 0;
        if (w >= beta) return beta;
      }
    }
  } else if (razorSetting > 0 && std::abs(beta) <= MATE_BOUND && depth < razorSetting && depth < 8 &&
             eval < beta - razorMargin[depth - 2] && pos.last != 0 && hashMove == 0 &&
             (pos.pieces[s][PAWN] & seventhRank(s)) == 0) {
    // 7. Razoring (off by default): far below beta, ask the quiescence search.
    const int v = qsearch(pos, beta - 1, beta, 0, ply, buffer);
    if (abortSearch) return 0;
    if (v < beta - razorMargin[depth - 2]) return v;
  }

  return searchMoves(pos, beta, depth, ply, pv, exclude, hashMove, eval);
}

// Steps 8 to 13, the move loop, out of line: the nodes that end on the table or on a null
// move do not pay for its registers and frame.
[[gnu::noinline]] int searchMoves(Position& pos, int beta, int depth, int ply, Move* pv, Move exclude,
                                  Move hashMove, int eval) {
  const int s = sideToMove(pos);
  Move buffer[PV_LENGTH];
  buffer[0] = 0;

  // 8. The generator. A futile shallow node tries only captures and checks and starts from
  // its static score (its counter starts at 1: no mate or stalemate is declared there).
  // The killers of the ply, read once: late moves are counted against these values. (They
  // are still those of the node's start: a same-ply verification search that changed them
  // reached beta, and the node has returned.)
  const Move k1 = killerAt(killer1, ply), k2 = killerAt(killer2, ply);
  MoveGenerator g;
  int best, legal;
  if (depth <= 5 && !pos.incheck && beta > eval + futilityMargin[depth - 2]) {
    genInit(pos, g, 1, hashMove, k1, k2);
    best = eval;
    legal = 1;
  } else if (pos.incheck) {
    genInit(pos, g, 3, hashMove, killerAt(checkKiller1, ply), killerAt(checkKiller2, ply));
    best = -INFINITE;
    legal = 0;
  } else {
    genInit(pos, g, 0, hashMove, k1, k2);
    best = -INFINITE;
    legal = 0;
  }
  const Bitboard passed = passedTargets(pos, s);
  const Bitboard seventh = seventhRank(s);

  bool futilitySet = false;
  int futility = -INFINITE;
  int lmrCount = 0;
  std::uint16_t quiets[256];
  int quietCount = 0;
  int cutIndex = -1;

  Move m;
  const Bitboard exposing = exposingSquares(pos);  // from-squares that need the legality test
  while ((m = nextMove(g)) != 0) {
    // 9.1 The excluded move and under-promotions are not searched.
    if (m == exclude || m > 0x4fff) continue;

    // 9.2-9.3 Make it; a move that leaves the own king attacked is taken back from the count.
    Position child;
    if (!makeLegal(pos, child, m, exposing)) continue;
    ++legal;

    int v = 0;
    const bool repetition = isRepetition(child);
    bool tactical = false, quiet = false;
    int quietIndex = -1;
    if (repetition) {
      // 9.4 A repetition is a draw. Its move is not classified: a cut-off by it updates
      // neither killers nor history.
      if (abortSearch) return 0;
      buffer[0] = 0;
    } else {
      // 9.5 Classify the move.
      const int to = moveTo(m), kind = moveKind(m);
      const Bitboard toBit = squareBit(to);
      // make has recorded what the move took and moved.
      tactical = child.capturedPiece != 0 || kind == KIND_EP || kind == KIND_PROMO_Q;
      quiet = !tactical && !pos.incheck;
      const int checks = child.incheck;
      const bool pawnMove = child.movedPiece == PAWN;
      const int toSeventh = pawnMove && (toBit & seventh);
      const int toPassed = pawnMove && (toBit & passed);
      const int interest = pos.incheck + checks + toSeventh + toPassed;
      const int extension = toSeventh ? 1 + checks : checks;
      if (quiet && quietCount < 256) {
        quietIndex = quietCount;
        quiets[quietCount++] = std::uint16_t(child.movedPiece << 6 | to);
      }

      if (quiet && interest == 0) {
        // 9.6 Pruning of quiet moves that change nothing, at shallow depth.
        if (depth < 12) {
          // Move count: late quiet moves at depths 2 to 5 are not tried.
          if ((depth <= 3 && legal >= hd1Setting) || ((depth == 4 || depth == 5) && legal >= hd2Setting))
            continue;
          // Futility: even a margin over the static score stays below beta.
          if (!futilitySet) {
            futility = eval + futilityMargin[depth - 2];
            futilitySet = true;
          }
          if (futility < beta) {
            if (futility > best) best = futility;
            continue;
          }
        }
        // 9.7 Late quiet moves, the killers of the ply not counted.
        if (m != k1 && m != k2) ++lmrCount;
      }

      // 9.8 Late-move reduction: a late quiet move is first searched shallower; only if it
      // reaches beta there is it searched again at full depth. A move that creates a threat is
      // not reduced below depth 10.
      if (quiet && interest == 0 && depth > 5 && lmrCount > 1 && m != k1 && m != k2 &&
          (depth > 9 || lastMoveThreat(child) == 0)) {
        const int r = int(2.0 + reductionTable[lmrCount < 256 ? lmrCount : 255]);
        v = -search(child, 1 - beta, depth - 2 - r, ply + 1, buffer, 0);
        if (abortSearch) return 0;
        if (v < beta) continue;
      }

      // 9.9 Full depth.
      v = -search(child, 1 - beta, depth - 2 + extension, ply + 1, buffer, 0);
      if (abortSearch) return 0;
    }

    // 9.10 Fail-soft bookkeeping.
    if (v <= best) continue;
    if (v < beta) {
      best = v;
      continue;
    }

    // 9.11 Cut-off: remember the refutation.
    setPv(pv, m, buffer);
    best = v;
    if (!repetition) {
      noteCutoffKiller(pos, tactical, quiet, ply, m);
      if (quiet) cutIndex = quietIndex;
    }
    break;
  }

  // 10-11. No legal move at all: mate or stalemate.
  if (abortSearch) return 0;
  if (legal == 0) best = pos.incheck ? matedIn(ply) : 0;

  // 12. History, only after a quiet cut-off (such a node is never in check).
  if (cutIndex >= 0) updateHistory(s, quiets, quietCount, cutIndex);

  // 13. The table.
  if (exclude == 0) {
    if (best >= beta)
      ttStore(tt, pos.key, depth, scoreToTT(best, ply), 2, pv[0]);
    else
      ttStore(tt, pos.key, depth, scoreToTT(best, ply), 1, 0);
  }
  return best;
}

}  // namespace
