#include "board/board.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

std::uint64_t pieceKeys[2][8][64];
std::uint64_t pawnKingKeys[2][8][64];
void initKeys() {}
std::uint64_t castleKey(Bitboard) { unfinished("castleKey"); }
std::uint64_t computeKey(const Position&) { unfinished("computeKey"); }
std::uint64_t computePawnKingKey(const Position&) { unfinished("computePawnKingKey"); }
