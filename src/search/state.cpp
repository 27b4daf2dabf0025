#include "search/search.h"

#include <cstdio>
#include <cstdlib>

// Not built yet: every entry point here stops the program visibly.
[[noreturn]] static void unfinished(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::abort();
}

std::uint32_t tickCount = 0;
int abortSearch = 0;
int ponderMode = 0;
int stopAfterIteration = 0;
double searchStart = 0;
double hardDeadline = 0;
Move easyMove = 0;
int bestChanges = 0;
int firstSearch = 1;
double totalMoveTime = 0;
void scoreText(int, char*) { unfinished("scoreText"); }
bool isRepetition(const Position&) { unfinished("isRepetition"); }
