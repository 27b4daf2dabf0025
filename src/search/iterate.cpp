// Iterative deepening: the search entry point of one "go". Prepares the search-wide state,
// runs iterations of growing depth, prints an "info" line per finished iteration, applies
// the time rules, waits while pondering and answers "bestmove".
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

namespace {

// The first root move the search plays, in generator order, 0 when there is none. The node
// count is left as it was.
Move firstLegalMove(const Position& root) {
  Move moves[256];
  return legalRootMoves(root, moves) > 0 ? moves[0] : 0;
}

// Whether the search ends after an iteration with this score. A mate ends a game's search (a
// clock, a move time, a depth, "go nodes"); analysis ("go infinite", pondering, "go mate")
// deepens on, so that a shorter mate than the first one found is shown. "go mate N" ends
// once a mate in at most N moves is found.
bool mateEnds(int score, int depthLimit) {
  if (mateLimit != 0 && score > MATE_BOUND && (MATE - score) / 2 + 1 <= mateLimit) return true;
  if (std::abs(score) < MATE_BOUND) return false;
  return depthLimit != 100 && !ponderMode && mateLimit == 0;
}

// bestMoveText = the text of move m (not 0).
void answerWith(Move m) {
  char text[8];
  moveToText(m, text);
  std::strcpy(bestMoveText, text);
}

// The lines of a finished iteration, kept for a level's choice.
struct LevelChoice {
  Move moves[256];
  int scores[256];
  Move replies[256];
  int lines = 0;
};

}  // namespace

// A "stop" already read releases the answer before any further line is read, so that a
// "quit" right behind it ends the process only after "bestmove" is out.
void holdAnswer(bool untilStop) {
  for (;;) {
    if (abortSearch || (!ponderMode && !untilStop)) return;
    uciPoll();
    if (abortSearch || (!ponderMode && !untilStop)) return;
    uciAwaitInput(100);  // "ponderhit" or "stop" is read the moment it arrives
  }
}

int iterate(Position& root, int depthLimit, double budget) {
  // 1. Fresh per-search state.
  stopAfterIteration = 0;
  abortSearch = 0;
  levelBudgetSpent = 0;
  std::memset(killer1, 0, sizeof killer1);
  std::memset(killer2, 0, sizeof killer2);
  std::memset(checkKiller1, 0, sizeof checkKiller1);
  std::memset(checkKiller2, 0, sizeof checkKiller2);

  // 2. The history is cleared before the first search (every counter then reads 1).
  if (firstSearch) {
    std::memset(historyGood, 0, sizeof historyGood);
    std::memset(historyBad, 0, sizeof historyBad);
    ageHistory();
    clearHelperHistory();
  }

  // 3. The root's incremental scores from scratch.
  root.psq = computePsq(root);
  root.phase = computePhase(root);

  // 4. The table, aged before every search. It is already empty before the first search
  // that has one: every table is cleared where it is allocated, before any clock runs
  // (clearing gigabytes takes longer than a fast game's move). Without a table firstSearch
  // stays set, so every search starts with a fresh history.
  if (tt.table != nullptr) {
    firstSearch = 0;
    ttNewSearch(tt);
  }

  // 5. The clock marks. Only the hard deadline interrupts an iteration.
  searchStart = clockNow();
  hardDeadline = searchStart + 4.0 * budget;
  const double earlyMark = searchStart + 0.064 * budget;
  const double softMark = searchStart + 0.65 * budget;
  const double lateMark = searchStart + 2.5 * budget;

  // 6. The log table header.
  logDiagram(root);
  logMessage("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
  logMessage("-----  --------  ------------  --------  -------   -------------------------------------------------\n");

  // 7. The iterations.
  PonderReply ponder;
  Move finishedBest = 0;  // the best move of the last finished iteration
  Move pv[PV_LENGTH] = {};
  int score = 0;
  bool finished = false;  // an iteration finished
  const Move firstLegal = firstLegalMove(root);
  // Checkmate or stalemate: nothing to search. One line with the result, in the form
  // interfaces read ("mate 0": the side to move is mated), and the null move.
  const bool noMove = firstLegal == 0;
  if (noMove) {
    score = root.incheck ? -MATE : 0;
    uciOut("info depth 0 score %s\n", root.incheck ? "mate 0" : "cp 0");
    std::strcpy(bestMoveText, "0000");
  }
  // The clock itself gone: the first legal move (below), at once. With any time at all the
  // first iteration is searched, until nine tenths of the clock are gone or, once a root
  // move has its score, until the hard deadline of a budget of at least 5 ms (so that a
  // budget of 0 on a short clock still searches the first iteration whole).
  const bool noTime = !ponderMode && monotonicNow() >= clockGoneAt;
  firstIterationStage = FIRST_ITERATION_RUNNING;
  firstIterationHardDeadline = searchStart + 4.0 * (budget > 0.005 ? budget : 0.005);
  answerOnPonderhit = 0;
  Move finishedPv[PV_LENGTH] = {};  // the line of the last finished iteration
  // A level below full strength plays one of the last finished iteration's lines.
  const bool choosing = choiceMargin > 0 && multiPV > 1;
  LevelChoice choice;
  int finishedDepth = 0;
  if (!noMove && !noTime) startHelpers(root, depthLimit);
  for (int d = 1; !noMove && !noTime; ++d) {
    const int v = multiPV > 1 ? searchRootLines(root, 2 * d + 1, pv)
                              : searchRoot(root, 2 * d + 1, -INFINITE, INFINITE, pv);
    firstIterationStage = FIRST_ITERATION_DONE;
    if (pv[0] != easyMove) easyMove = 0;
    if (abortSearch) break;  // the interrupted iteration prints nothing
    score = v;
    finished = true;
    finishedBest = pv[0];
    finishedDepth = d;
    std::memcpy(finishedPv, pv, sizeof finishedPv);
    if (choosing) choice.lines = finishedRootLines(choice.moves, choice.scores, choice.replies, 256);

    double elapsed = clockNow() - searchStart;
    double knpsDivisor;
    int milliseconds;
    if (elapsed < 0) {
      elapsed = 0;
      knpsDivisor = 0.01;
      milliseconds = 0;
    } else {
      knpsDivisor = elapsed + 0.01;
      milliseconds = int(1000 * elapsed);
    }

    char text[PV_LENGTH * 6 + 8];
    pvToText(pv, text);
    ponder.afterIteration(pv);

    const std::uint64_t nodes = searchNodes();
    logMessage("%5d  %8.1f  %12" PRIu64 "  %8.1f  %7.2f   %s\n", d, elapsed, nodes,
               double(nodes) * 0.001 / knpsDivisor, score * 0.01, text);
    char scoreStr[16];
    scoreText(score, scoreStr);
    const std::uint64_t nps = elapsed > 0 ? std::uint64_t(double(nodes) / elapsed) : 0;
    if (multiPV > 1)
      reportRootLines(d, milliseconds, nps);
    else
      uciOut("info depth %d time %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", d,
             milliseconds, nodes, scoreStr, nps, text);

    // Time rules, applied between iterations only: an easy move from iteration 7 on after
    // 6.4 % of the budget; a best move that did not change after 65 %; one that changed
    // after 250 %. Once set, the flag stays set for the search.
    if (!stopAfterIteration) {
      const double now = clockNow();
      if (d > 6 && easyMove != 0 && now >= earlyMark)
        stopAfterIteration = 1;
      else if (now > softMark && bestChanges == 1)
        stopAfterIteration = 1;
      else if (now > lateMark && bestChanges >= 2)
        stopAfterIteration = 1;
    }
    if ((!ponderMode && stopAfterIteration) || mateEnds(score, depthLimit) || d >= depthLimit)
      break;
    // A ponder search deepening past a mate has its answer: "ponderhit" releases it at once.
    if (ponderMode && std::abs(score) >= MATE_BOUND) answerOnPonderhit = 1;
  }
  stopHelpers();  // the helpers' search ends with the main thread's

  if (nodeLimit != 0 && abortSearch && finished) {
    // A "go nodes" search stopped inside an iteration answers with the last finished
    // iteration's line, and a last info line gives it with the nodes the search stopped at:
    // what an interface reads as the result is then the count asked for and the move played.
    double elapsed = clockNow() - searchStart;
    if (elapsed < 0) elapsed = 0;
    const std::uint64_t nps = elapsed > 0 ? std::uint64_t(double(searchNodes()) / elapsed) : 0;
    infoLine(finishedDepth, multiPV > 1 ? 1 : 0, int(elapsed * 1000), score, nps, finishedPv);
  } else {
    // A search that finished no iteration has reported nothing of its own (root reports
    // start in iteration 5), and bestMoveText still holds an earlier search's move, perhaps
    // illegal here: answer the best move found so far in iteration 1, or else the first
    // legal move.
    if (!finished && !noMove) answerWith(pv[0] != 0 ? pv[0] : firstLegal);
    // After a stop pv holds the interrupted iteration's line (after a finished last
    // iteration, that iteration's own).
    ponder.afterStop(pv, finishedBest);
  }

  // 8. A level below full strength: the line it plays, from the lines of the last finished
  // iteration (the best one when that iteration had a single line).
  if (choosing && finished && choice.lines > 1) {
    const int i = chooseLine(choice.scores, choice.lines, choiceMargin, strengthDraw(root.key));
    answerWith(choice.moves[i]);
    ponder.best = choice.moves[i];
    ponder.reply = choice.replies[i];
  }

  // 9. Time used.
  double total = clockNow() - searchStart;
  if (total < 0) total = 0;
  logMessage("Total move time %8.1f\n", total);
  totalMoveTime += total;

  // 10. A ponder search does not answer before "ponderhit" or "stop", an infinite one (depth
  // limit 100) not before "stop", even when it has ended by itself, by a level's budget too.
  if (levelBudgetSpent) abortSearch = 0;
  holdAnswer(depthLimit == 100);

  // 11. Evaluation cache statistics.
  if (logStream() != nullptr) {
    const double rate = etableProbes ? 100.0 * double(etableHits) / double(etableProbes) : 0.0;
    logMessage("\nEtable statistics: %12" PRIu64 " hits  %12" PRIu64 " probes   Rate = %8.3f percent\n",
               etableHits, etableProbes, rate);
  }

  // 12. The answer, with the reply only when it answers the move given.
  char ponderFor[8] = "", ponderText[8] = "";
  if (ponder.reply != 0) {
    moveToText(ponder.best, ponderFor);
    moveToText(ponder.reply, ponderText);
  }
  if (ponder.reply != 0 && std::strcmp(ponderFor, bestMoveText) == 0) {
    uciOut("bestmove %s ponder %s\n", bestMoveText, ponderText);
    logMessage("bestmove %s ponder %s\n", bestMoveText, ponderText);
  } else {
    logMessage("bestmove %s\n", bestMoveText);
    uciOut("bestmove %s\n", bestMoveText);
  }
  return score;
}
