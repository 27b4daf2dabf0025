// Killer moves and the history counters that order the quiet moves of the staged generator.
#include "search/search.h"

THREAD_OWN Move killer1[KILLER_PLIES];
THREAD_OWN Move killer2[KILLER_PLIES];
THREAD_OWN Move checkKiller1[KILLER_PLIES];
THREAD_OWN Move checkKiller2[KILLER_PLIES];
THREAD_OWN std::uint64_t historyGood[2][8][64];
THREAD_OWN std::uint64_t historyBad[2][8][64];

// Halves every counter of the real piece types so that recent cut-offs outweigh old ones;
// max(x, 2) / 2 leaves every counter at least 1. Slots 0 and 7 are never counted.
void ageHistory() {
  for (int c = 0; c < 2; c++)
    for (int t = PAWN; t <= KING; t++)
      for (int s = 0; s < 64; s++) {
        std::uint64_t& g = historyGood[c][t][s];
        std::uint64_t& b = historyBad[c][t][s];
        g = (g < 2 ? 2 : g) / 2;
        b = (b < 2 ? 2 : b) / 2;
      }
}
