#include "eval/evaltables.h"

// Both caches are direct-mapped, always-replace, zero at start (every key 0 = empty).
EtableEntry etable[ETABLE_SIZE];
EvalCacheEntry evalCache[EVAL_CACHE_SIZE];

// Cumulative over the life of the process: no rebuild resets them.
std::uint64_t etableProbes = 0;
std::uint64_t etableHits = 0;

// Marks every entry empty; the other fields keep their old data.
void clearEvalCaches() {
  for (EtableEntry& e : etable) e.key = 0;
  for (EvalCacheEntry& e : evalCache) e.key = 0;
}
