// Search-wide state, the score text of the "info" lines, the periodic check and the
// repetition test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

THREAD_OWN std::uint32_t tickCount = 0;
std::atomic<int> abortSearch = 0;
int ponderMode = 0;
int stopAfterIteration = 0;
double searchStart = 0;
double hardDeadline = 0;
double answerDeadline = 1e300;
double clockGoneAt = 1e300;
double lastMomentAt = 1e300;
int firstIterationStage = FIRST_ITERATION_RUNNING;
double firstIterationHardDeadline = 0;
THREAD_OWN Move easyMove = 0;
THREAD_OWN int bestChanges = 0;
int firstSearch = 1;
double totalMoveTime = 0;
std::uint64_t searchNodeCap = 0;
int multiPV = 1;
int choiceMargin = 0;
int levelBudget = 0;
int levelBudgetSpent = 0;
std::uint64_t nodeLimit = 0;
int mateLimit = 0;
int answerOnPonderhit = 0;

// "cp N", or "mate N" beyond the mate bound: mate 1 for MATE - 1, mate -1 for -MATE and
// -(MATE - 2). Exactly +-MATE_BOUND still prints in centipawns.
void scoreText(int score, char* out) {
  const int a = score < 0 ? -score : score;
  char text[32] = {};
  if (a > MATE_BOUND) {
    const int n = score > 0 ? (MATE - score) / 2 + 1 : -((MATE - 1 - a) / 2) - 1;
    std::snprintf(text, sizeof text, "mate %d", n);
  } else {
    std::snprintf(text, sizeof text, "cp %d", score);
  }
  std::memcpy(out, text, 15);  // at most 15 characters: every search score fits
  out[15] = 0;
}

namespace {

// Whether "go nodes" has its nodes, looked at with the clock. The nodes of a node entry vary
// (moves taken back, captures skipped in the quiescence search count too), so each look
// measures the recent rate, and when the limit is less than eight steps of 1024 entries away
// it brings the next look forward, by moving tickCount on, so that the looks close in on
// the limit: the count then ends within a few nodes of it. The input is still read on every 65536th
// entry (the next multiple of 1024 comes all the same).
std::uint64_t nodesAtLastLook = 0;
std::uint32_t ticksAtLastLook = 0;
double lookedInSearch = -1;  // searchStart of the search the last look was in
bool nodeLimitReached() {
  if (lookedInSearch != searchStart) {
    lookedInSearch = searchStart;
    nodesAtLastLook = 0;
    ticksAtLastLook = tickCount - (CLOCK_CHECK_MASK + 1);
  }
  if (nodeCount >= nodeLimit) return true;
  // The count starts afresh in the first iteration, after the root's moves are listed.
  const std::uint64_t nodes =
      nodeCount >= nodesAtLastLook ? nodeCount - nodesAtLastLook : nodeCount;
  const std::uint32_t ticks = tickCount - ticksAtLastLook;
  nodesAtLastLook = nodeCount;
  // The node entries until the limit at that rate, one node an entry when the last look was
  // too close to measure one (in floating point: a limit of 2^60 nodes would overflow the
  // product).
  const double left = double(nodeLimit - nodeCount);
  const double entries = nodes ? left * ticks / double(nodes) : left;
  if (entries < 1) return true;  // less than one entry's nodes to go
  // Near the limit the next look comes after an eighth of those entries: the nodes of an
  // entry change several times over from one step to the next (a run of quiescence nodes,
  // say), and a look at every 1024th entry would let such a burst carry the count far past.
  if (entries < 8.0 * (CLOCK_CHECK_MASK + 1)) {
    const std::uint32_t next = entries >= 16 ? std::uint32_t(entries / 8) : 1;
    tickCount += std::uint32_t(CLOCK_CHECK_MASK + 1) - next;
  }
  ticksAtLastLook = tickCount;
  return false;
}

}  // namespace

// Once every 65536 node entries: read one input line (it may set abortSearch, clear
// ponderMode or end the process). Every 1024 node entries: look at the clock, the node cap
// and the node limit of "go nodes"; which deadlines count depends on how far the first
// iteration has got (see firstIterationStage), and the node limit counts once it has
// finished. While pondering neither "stop" nor a deadline ends a node here; a set
// abortSearch still unwinds the search, because every search function tests it after each
// child search.
//
// Once abortSearch is set no further line is read: the search is unwinding to answer, and a
// "quit" sent right after the "stop" must wait until that answer is out.
//
// While pondering the input is read at every clock look: "ponderhit" starts our clock on
// the interface's side, and the answer deadline counted from it is only as good as the
// moment it is read.
//
// A helper thread reads neither input nor clock: it stops when abortSearch is set.
bool searchcore::periodicCheckSlow() {
  if (searchThreadIndex != 0) return helperCheck();
  if (searchNodeCap != 0 && nodeCount >= searchNodeCap) {
    abortSearch = 1;
    return true;
  }
  if (abortSearch) return !ponderMode;
  if (ponderMode || (tickCount & INPUT_POLL_MASK) == 0) {
    uciPoll();
    if (abortSearch && !ponderMode) return true;
  }
  const bool nodesDone = nodeLimit != 0 && nodeLimitReached();  // looked at every time
  if (nodesDone && levelBudget && firstIterationStage == FIRST_ITERATION_DONE) {
    levelBudgetSpent = 1;
    abortSearch = 1;
    return true;
  }
  if (ponderMode) return false;
  bool late;
  if (firstIterationStage == FIRST_ITERATION_DONE)
    late = nodesDone || clockNow() >= hardDeadline || monotonicNow() >= answerDeadline;
  else
    late = monotonicNow() >= lastMomentAt ||
           (firstIterationStage == ROOT_MOVE_SCORED && clockNow() >= firstIterationHardDeadline);
  if (late) abortSearch = 1;
  return late;
}

// Compares the child with the records of its side to move, walking back through the search
// path into the game history: the grandparent, then every second record, at most 20 of them
// (40 plies). Only the records of the parent's reversible run can hold the child's position
// again: the walk never passes a record without a last move (set up from a FEN, or made by
// the null move), and a child made by a capture or a pawn move repeats nothing before it.
bool isRepetition(const Position& child) {
  const std::uint64_t key = child.key;
  int plies = child.reversibleRun - 1;  // records before the child that it may repeat
  if (plies > 40) plies = 40;
  const Position* p = child.prev;
  for (int back = 2; back <= plies; back += 2) {
    p = p->prev;
    if (p->key == key) return true;
    p = p->prev;
  }
  return false;
}
