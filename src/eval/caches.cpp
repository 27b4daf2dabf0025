#include <cstdlib>
#include <cstring>

#include "eval/evaltables.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// The pawn-structure cache takes 4 MB, and its probes land on random entries: it starts on
// a large-page boundary and is advised as a large-page region, so that the system can back
// it with two large pages instead of a thousand small ones. (A 2 MB-aligned static array
// would do the same, but its segment alignment hides the program's symbols from valgrind.)
// Should the block be refused, the static array serves, with small pages.
constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;
EtableEntry etableFallback[ETABLE_SIZE];

EtableEntry* allocateEtable() {
  constexpr std::size_t bytes = sizeof(EtableEntry) * ETABLE_SIZE;
  static_assert(bytes % LARGE_PAGE == 0, "the cache is a whole number of large pages");
  void* p = std::aligned_alloc(LARGE_PAGE, bytes);
  if (!p) return etableFallback;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
  std::memset(p, 0, bytes);  // as zero as the static array
  return static_cast<EtableEntry*>(p);
}

}  // namespace

// Both caches are direct-mapped, always-replace, zero at start (every key 0 = empty). The
// main thread's pawn-structure cache is made before main() runs; a search thread started
// later makes its own (initThreadEvalCaches) and starts with empty caches.
THREAD_OWN EtableEntry* etable = etableFallback;
THREAD_OWN EvalCacheEntry evalCache[EVAL_CACHE_SIZE];

namespace {

[[maybe_unused]] const bool mainEtableMade = (etable = allocateEtable(), true);

// Raised by every clearEvalCaches: a thread whose caches were emptied at an older value
// empties them before its next search (syncEvalCaches).
unsigned cachesGeneration = 0;
THREAD_OWN unsigned cachesSeen = 0;

void clearOwnCaches() {
  for (int i = 0; i < ETABLE_SIZE; i++) etable[i].key = 0;
  for (EvalCacheEntry& e : evalCache) e.key = 0;
  cachesSeen = cachesGeneration;
}

}  // namespace

bool initThreadEvalCaches() {
  etable = allocateEtable();
  if (etable == etableFallback) return false;  // the fallback is the main thread's
  cachesSeen = cachesGeneration;               // new memory is empty
  return true;
}

void freeThreadEvalCaches() {
  if (etable != etableFallback) std::free(etable);
  etable = nullptr;
}

void syncEvalCaches() {
  if (cachesSeen != cachesGeneration) clearOwnCaches();
}

const void* pawnCacheEntry(std::uint64_t pawnKingKey) {
  return &etable[pawnKingKey & (ETABLE_SIZE - 1)];
}

// Cumulative over the life of the thread: no rebuild resets them.
THREAD_OWN std::uint64_t etableProbes = 0;
THREAD_OWN std::uint64_t etableHits = 0;

// Marks every entry of the calling thread's caches empty (the other fields keep their old
// data), and those of the other search threads before their next search.
void clearEvalCaches() {
  ++cachesGeneration;
  clearOwnCaches();
}
