#include "search/search.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

Move killer1[KILLER_PLIES];
Move killer2[KILLER_PLIES];
Move checkKiller1[KILLER_PLIES];
Move checkKiller2[KILLER_PLIES];
std::uint64_t historyGood[2][8][64];
std::uint64_t historyBad[2][8][64];
void ageHistory() { unfinished("ageHistory"); }
