// The search threads (lazy SMP). The main thread, the one that reads the input, searches as
// it always has; with the "Threads" option above 1 it has helpers that search the same root
// at the same time, each with its own search state (node count, killers, history, root move
// list, evaluation caches: the THREAD_OWN variables), and share with it only the
// transposition table. What a helper finds reaches the main thread through the table alone:
// the main thread keeps the input, the clock, the info lines and the choice of the move.
//
// A helper is parked on a condition variable between searches; iterate wakes every helper
// when its search starts and, when the search ends, sets abortSearch and waits until each of
// them is parked again. The helpers vary their depths: the odd-numbered ones search one
// iteration ahead of the others, so that the threads do not all walk the same tree in the
// same order.
#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "eval/eval.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

THREAD_OWN int searchThreadIndex = 0;

namespace {

struct Helper {
  int index;  // 1, 2, ...
  pthread_t thread;
  bool ready = false;  // started and its caches made (guarded by the pool's mutex)
  bool failed = false;
  std::atomic<std::uint64_t> nodes{0};  // its node count, published for the info lines
};

// Never destroyed: "quit" may end the process while helpers are parked on them.
std::mutex& poolMutex = *new std::mutex;
std::condition_variable& wakeHelpers = *new std::condition_variable;
std::condition_variable& helperDone = *new std::condition_variable;

std::vector<Helper*>& helpers = *new std::vector<Helper*>;
unsigned searchNumber = 0;  // raised when a search starts
bool endHelpers = false;    // the helpers leave their loop
int busyHelpers = 0;        // helpers still in the current search
Position sharedRoot;        // the root of the current search and its depth limit
int sharedDepthLimit = 0;

THREAD_OWN Helper* self = nullptr;

// Raised by clearHelperHistory; a helper that saw an older value clears its history first.
unsigned historyNumber = 0;
THREAD_OWN unsigned historySeen = 0;

void freshHistory() {
  std::memset(historyGood, 0, sizeof historyGood);
  std::memset(historyBad, 0, sizeof historyBad);
  ageHistory();  // every counter at 1, as the main thread's before its first search
  historySeen = historyNumber;
}

// The stack of a helper: as much as the main thread has by default, for the deepest chains
// of checks the quiescence search follows (MAX_SEARCH_PLY).
constexpr std::size_t HELPER_STACK = std::size_t(8) << 20;
// A thread takes 12 MB of address space (its stack and its 4 MB pawn-structure cache): the
// 4 GB of a 32-bit process hold 64 of them beside the table, the 64-bit one every thread the
// option allows.
constexpr int THREAD_LIMIT = sizeof(void*) == 4 ? 64 : MAX_THREADS;

// One helper's search: iterations as iterate runs them, without output, until the depth
// limit or abortSearch. Iteration 1 builds the helper's own root move list.
void helperSearch(Position root, int depthLimit) {
  syncEvalCaches();
  if (historySeen != historyNumber) freshHistory();
  std::memset(killer1, 0, sizeof killer1);
  std::memset(killer2, 0, sizeof killer2);
  std::memset(checkKiller1, 0, sizeof checkKiller1);
  std::memset(checkKiller2, 0, sizeof checkKiller2);
  nodeCount = 0;
  Move pv[PV_LENGTH] = {};
  const int ahead = self->index & 1;
  for (int d = 1; !abortSearch; ++d) {
    const int depth = d == 1 ? 1 : d + ahead;
    if (depth > depthLimit) break;
    searchRoot(root, 2 * depth + 1, -INFINITE, INFINITE, pv);
    self->nodes.store(nodeCount, std::memory_order_relaxed);
  }
  self->nodes.store(nodeCount, std::memory_order_relaxed);
}

void* helperMain(void* arg) {
  self = static_cast<Helper*>(arg);
  searchThreadIndex = self->index;
  const bool cachesMade = initThreadEvalCaches();
  freshHistory();

  std::unique_lock<std::mutex> lock(poolMutex);
  self->ready = true;
  self->failed = !cachesMade;
  helperDone.notify_all();
  unsigned seen = searchNumber;
  while (cachesMade) {
    wakeHelpers.wait(lock, [&] { return endHelpers || searchNumber != seen; });
    if (endHelpers) break;
    seen = searchNumber;
    const Position root = sharedRoot;
    const int depthLimit = sharedDepthLimit;
    lock.unlock();
    helperSearch(root, depthLimit);
    lock.lock();
    if (--busyHelpers == 0) helperDone.notify_all();
  }
  lock.unlock();
  freeThreadEvalCaches();
  return nullptr;
}

// Ends every helper and waits for each.
void endAllHelpers() {
  if (helpers.empty()) return;
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    endHelpers = true;
  }
  wakeHelpers.notify_all();
  for (Helper* h : helpers) {
    pthread_join(h->thread, nullptr);
    delete h;
  }
  helpers.clear();
  endHelpers = false;
}

// Starts helper number index; false when the system has no thread or no memory for it.
bool startHelper(int index) {
  Helper* h = new Helper;
  h->index = index;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, HELPER_STACK);
  const bool started = pthread_create(&h->thread, &attr, helperMain, h) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    delete h;
    return false;
  }
  bool failed;
  {
    std::unique_lock<std::mutex> lock(poolMutex);
    helperDone.wait(lock, [&] { return h->ready; });
    failed = h->failed;
  }
  if (failed) {
    pthread_join(h->thread, nullptr);
    delete h;
    return false;
  }
  helpers.push_back(h);
  return true;
}

}  // namespace

int setSearchThreads(int count) {
  if (count > THREAD_LIMIT) count = THREAD_LIMIT;
  if (count == searchThreadCount()) return count;  // interfaces send the option every game
  endAllHelpers();
  for (int i = 1; i < count; i++)
    if (!startHelper(i)) break;
  return searchThreadCount();
}

int searchThreadCount() { return int(helpers.size()) + 1; }

void startHelpers(const Position& root, int depthLimit) {
  if (helpers.empty()) return;
  // A limited playing strength searches with one thread: its node budget counts the main
  // thread's nodes, and helpers filling the table beside it would make the level play
  // stronger than its number.
  const bool limited = currentStrengthLevel().active;
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    for (Helper* h : helpers) h->nodes.store(0, std::memory_order_relaxed);
    if (limited) return;
    sharedRoot = root;
    sharedDepthLimit = depthLimit;
    busyHelpers = int(helpers.size());
    ++searchNumber;
  }
  wakeHelpers.notify_all();
}

void stopHelpers() {
  if (helpers.empty()) return;
  // Only this thread sets abortSearch meanwhile ("stop" is read here): its value is put back
  // for the rest of the search (the wait for "ponderhit" or "stop").
  const int aborted = abortSearch;
  abortSearch = 1;
  {
    std::unique_lock<std::mutex> lock(poolMutex);
    helperDone.wait(lock, [] { return busyHelpers == 0; });
  }
  abortSearch = aborted;
}

void clearHelperHistory() { ++historyNumber; }

void endSearchThreads() {
  abortSearch = 1;
  endAllHelpers();
}

std::uint64_t searchNodes() {
  std::uint64_t n = nodeCount;
  for (const Helper* h : helpers) n += h->nodes.load(std::memory_order_relaxed);
  return n;
}

// A helper's periodic check: its node count published, and whether the search is over.
bool searchcore::helperCheck() {
  self->nodes.store(nodeCount, std::memory_order_relaxed);
  return abortSearch != 0;
}
