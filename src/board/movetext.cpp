#include "board/board.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

char bestMoveText[8] = "0000";
void moveToText(Move, char*) { unfinished("moveToText"); }
void pvToText(const Move*, char*) { unfinished("pvToText"); }
void logDiagram(const Position&) { unfinished("logDiagram"); }
