#include "movegen/movegen.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

int genCaptures(const Position&, Move*) { unfinished("genCaptures"); }
int genCapturesAndChecks(const Position&, Move*) { unfinished("genCapturesAndChecks"); }
int genEvasions(const Position&, Move*) { unfinished("genEvasions"); }
int genCastling(const Position&, int, Move*) { unfinished("genCastling"); }
int genPawnPushes(const Position&, int, Move*) { unfinished("genPawnPushes"); }
int genDoubleSteps(const Position&, int, Move*) { unfinished("genDoubleSteps"); }
int genKnightQuiet(const Position&, int, Move*) { unfinished("genKnightQuiet"); }
int genBishopQuiet(const Position&, int, Move*) { unfinished("genBishopQuiet"); }
int genRookQuiet(const Position&, int, Move*) { unfinished("genRookQuiet"); }
int genQueenQuiet(const Position&, int, Move*) { unfinished("genQueenQuiet"); }
int genKingQuiet(const Position&, int, Move*) { unfinished("genKingQuiet"); }
int genAllMoves(const Position&, Move*) { unfinished("genAllMoves"); }
int genCapturesOn(const Position&, int, Move*) { unfinished("genCapturesOn"); }
int genBlocks(const Position&, Bitboard, Move*) { unfinished("genBlocks"); }
int genEnPassant(const Position&, Move*) { unfinished("genEnPassant"); }
