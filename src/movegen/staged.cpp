#include "movegen/movegen.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

void genInit(const Position&, MoveGenerator&, int, Move, Move, Move) { unfinished("genInit"); }
Move nextMove(MoveGenerator&) { unfinished("nextMove"); }
int isPseudoLegal(const Position&, Move) { unfinished("isPseudoLegal"); }
