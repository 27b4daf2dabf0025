#include "board/board.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
void readFen(Position&, const char*) { unfinished("readFen"); }
void writeFen(const Position&, char*) { unfinished("writeFen"); }
