#include "eval/eval.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

int evaluate(const Position&) { unfinished("evaluate"); }
int computePhase(const Position&) { unfinished("computePhase"); }
ScorePair computePsq(const Position&) { unfinished("computePsq"); }
