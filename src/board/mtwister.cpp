#include "board/board.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

void mtSeed(std::uint32_t) { unfinished("mtSeed"); }
std::uint32_t mtNext() { unfinished("mtNext"); }
