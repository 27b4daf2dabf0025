// What the fuzz targets share: a broken property stops the run loudly, and a few checks
// written with the engine's own generator, make and check test.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "board/board.h"

// A broken property of the engine: stop loudly, so that libFuzzer saves the input.
#define FUZZ_CHECK(cond)                                                        \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, \
                   __LINE__);                                                   \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

namespace fuzz {

// The legal moves of a playable position; out needs PERFT_MOVE_BUFFER entries.
int legalMoves(const Position& pos, Move* out);

// Whether readFen accepts the side to move of text (it ends the process otherwise): the
// character after the first blank of its 254-character copy must be "w" or "b".
bool fenHasSide(const char* text);

}  // namespace fuzz
