#include "eval/evaltables.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Both caches are direct-mapped, always-replace, zero at start (every key 0 = empty). The
// pawn-structure cache starts on a large-page boundary so that the system can back it with
// large pages (see clearEvalCaches).
alignas(2 << 20) EtableEntry etable[ETABLE_SIZE];
EvalCacheEntry evalCache[EVAL_CACHE_SIZE];

// Cumulative over the life of the process: no rebuild resets them.
std::uint64_t etableProbes = 0;
std::uint64_t etableHits = 0;

// Marks every entry empty; the other fields keep their old data.
void clearEvalCaches() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Probes land on random entries of its 4 MB; asked for before the pages are first touched.
  static const bool advised = madvise(etable, sizeof etable, MADV_HUGEPAGE) == 0;
  (void)advised;
#endif
  for (EtableEntry& e : etable) e.key = 0;
  for (EvalCacheEntry& e : evalCache) e.key = 0;
}
