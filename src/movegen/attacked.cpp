#include "movegen/movegen.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

Bitboard attackedBy(const Position&, int) { unfinished("attackedBy"); }
int kingInCheckByMap(const Position&, int) { unfinished("kingInCheckByMap"); }
int kingInCheck(const Position&, int) { unfinished("kingInCheck"); }
int givesCheck(const Position&, Move) { unfinished("givesCheck"); }
int lastMoveThreat(const Position&) { unfinished("lastMoveThreat"); }
