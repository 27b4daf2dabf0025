// Several root lines ("MultiPV" above 1): the k best root moves, each with its own variation
// and a true score of the iteration's depth, for analysis. Games are played with one line,
// where searchRoot (root.cpp) does the work; this root search is used only when more lines
// are asked for, so the one-line search stays exactly as it is.
//
// An iteration is k passes over the root list. Pass p searches the moves from index p on as
// the one-line root searches all of them (the first with the full window, the others with a
// zero window around the best so far and again with the full window when they beat it), so
// its best move gets an exact score; that move goes to index p and the next pass searches the
// rest. Moves found in earlier passes are not searched again, which is what makes the second
// best a true score rather than a bound. The first iteration searches every move with the full
// window, as the one-line search does, which scores them all.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

namespace {

struct RootLine {
  Move mv;
  int score;
  Move pv[PV_LENGTH];
};

// The root list of the current search, rebuilt by its first iteration. After a finished
// iteration the first k entries are its lines, best first, and the rest follow in the order
// the next iteration searches them.
RootLine lines[256];
int lineCount = 0;

// Moves entry from to index to (to <= from), the entries between one place down, so that the
// rest keep their order.
void moveLineTo(int from, int to) {
  if (from == to) return;
  const RootLine moved = lines[from];
  std::memmove(&lines[to + 1], &lines[to], sizeof(RootLine) * std::size_t(from - to));
  lines[to] = moved;
}

// Searches the root move of entry i into its child with the one-line root's windows: the
// full window for the first move of a pass, else a zero window at alpha and the full window
// again when the move beats it. Fills buffer with the child's line; 0 when aborted.
int searchLine(Position& root, int i, int depth, int alpha, bool first, Bitboard passed,
               Move* buffer) {
  const Move m = lines[i].mv;
  Position child;
  make(root, child, m);
  child.incheck = kingInCheck(child, sideToMove(root) ^ 1);
  buffer[0] = 0;
  if (isRepetition(child)) return 0;
  const int d = depth - 2 + rootExtension(root, m, child.incheck, passed);
  if (first) return -searchPV(child, -INFINITE, -alpha, d, 1, buffer);
  const int v = -search(child, -alpha, d, 1, buffer, 0);
  if (abortSearch || v <= alpha) return v;
  return -searchPV(child, -INFINITE, -alpha, d, 1, buffer);
}

// Reports a new best move of the first pass at once from iteration 5 on, as the one-line
// root does ("multipv 1"); pvToText sets bestMoveText, the answer of a stopped search.
void reportNewBest(int plies, int score, const Move* pv) {
  double elapsed = clockNow() - searchStart;
  if (elapsed < 0) elapsed = 0;
  const std::uint64_t nps = elapsed > 0 ? std::uint64_t(double(searchNodes()) / elapsed) : 0;
  infoLine(plies, 1, int(elapsed * 1000), score, nps, pv);
}

}  // namespace

void searchcore::infoLine(int depth, int line, int milliseconds, int score, std::uint64_t nps,
                          const Move* pv) {
  char scoreStr[16], text[PV_LENGTH * 6 + 8], lineWord[24] = "";
  scoreText(score, scoreStr);
  pvToText(pv, text);
  if (line > 0) std::snprintf(lineWord, sizeof lineWord, "multipv %d ", line);
  uciOut("info depth %d %stime %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", depth,
         lineWord, milliseconds, searchNodes(), scoreStr, nps, text);
}

int searchcore::searchRootLines(Position& root, int depth, Move* pv) {
  bestChanges = 0;
  if (periodicCheck()) return 0;
  const int plies = depth / 2;
  pv[0] = 0;

  if (plies == 1) {
    Move moves[256];
    lineCount = legalRootMoves(root, moves);
    for (int i = 0; i < lineCount; ++i) {
      lines[i].mv = moves[i];
      lines[i].score = -INFINITE;
      lines[i].pv[0] = 0;
    }
    nodeCount = 0;
  }
  if (lineCount == 0) return root.incheck ? -MATE : 0;

  const Bitboard passed = passedTargets(root, sideToMove(root));
  if (abortSearch) return 0;
  Move buffer[PV_LENGTH];

  if (plies == 1) {
    // Every move with the full window: exact scores for all, in the order iteration 2
    // searches them, and the easy move as the one-line search finds it.
    int best = -INFINITE;
    for (int i = 0; i < lineCount; ++i) {
      const int v = searchLine(root, i, depth, -INFINITE, true, passed, buffer);
      if (abortSearch) return 0;
      lines[i].score = v;
      setPv(lines[i].pv, lines[i].mv, buffer);
      firstIterationStage = ROOT_MOVE_SCORED;  // from now on a deadline may cut the iteration
      if (v > best) {
        best = v;
        setPv(pv, lines[i].mv, buffer);
        ++bestChanges;
      }
    }
    // Highest score first; equal scores keep their generator order.
    for (int i = 1; i < lineCount; ++i) {
      int j = i;
      while (j > 0 && lines[i].score > lines[j - 1].score) --j;
      moveLineTo(i, j);
    }
    if (lineCount >= 2)
      easyMove = lines[0].score - 150 > lines[1].score ? lines[0].mv : 0;
    else
      easyMove = lines[0].mv;
  } else {
    const int k = multiPV < lineCount ? multiPV : lineCount;
    for (int p = 0; p < k; ++p) {
      int best = -INFINITE, alpha = -INFINITE, bestAt = p;
      for (int i = p; i < lineCount; ++i) {
        const int v = searchLine(root, i, depth, alpha, i == p, passed, buffer);
        if (abortSearch) return 0;
        if (v <= best) continue;
        best = v;
        bestAt = i;
        lines[i].score = v;
        setPv(lines[i].pv, lines[i].mv, buffer);
        if (v > alpha) alpha = v;
        if (p == 0) {
          setPv(pv, lines[i].mv, buffer);
          ++bestChanges;
          if (plies > 4) reportNewBest(plies, v, pv);
        }
      }
      moveLineTo(bestAt, p);
      // The lines in score order: a later pass may score above an earlier one (the table
      // holds what other passes stored).
      for (int j = p; j > 0 && lines[j].score > lines[j - 1].score; --j) {
        const RootLine t = lines[j];
        lines[j] = lines[j - 1];
        lines[j - 1] = t;
      }
    }
    // Another move on top after the reordering: a change of the best move for the time rules.
    if (lines[0].mv != pv[0]) ++bestChanges;
    std::memcpy(pv, lines[0].pv, sizeof lines[0].pv);
  }
  return lines[0].score;
}

void searchcore::reportRootLines(int depth, int milliseconds, std::uint64_t nps) {
  const int k = multiPV < lineCount ? multiPV : lineCount;
  // pvToText sets bestMoveText as it writes a line: line 1's move is the answer.
  char answer[sizeof bestMoveText];
  std::memcpy(answer, bestMoveText, sizeof answer);
  for (int i = 0; i < k; ++i)
    infoLine(depth, i + 1, milliseconds, lines[i].score, nps, lines[i].pv);
  std::memcpy(bestMoveText, answer, sizeof answer);
}

int searchcore::finishedRootLines(Move* moves, int* scores, Move* replies, int max) {
  const int k = multiPV < lineCount ? multiPV : lineCount;
  const int n = k < max ? k : max;
  for (int i = 0; i < n; ++i) {
    moves[i] = lines[i].mv;
    scores[i] = lines[i].score;
    replies[i] = lines[i].pv[1];  // pv[0] is the move itself
  }
  return n;
}
