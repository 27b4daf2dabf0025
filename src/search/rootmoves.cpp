// The root moves a search plays: the legal moves of the root in the staged generator's order,
// kept to the moves of "go searchmoves" when it named any. The root searches (root.cpp, and
// multipv.cpp for several lines) and the answer without a search (iterate.cpp) all take
// their moves from here, so that a restricted search never plays an unlisted move.
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// The restriction of the current search; restrictedCount 0 for none.
Move restricted[256];
int restrictedCount = 0;

bool allowed(Move m) {
  if (restrictedCount == 0) return true;
  for (int i = 0; i < restrictedCount; ++i)
    if (restricted[i] == m) return true;
  return false;
}

}  // namespace

int legalRootMoves(const Position& root, Move* out) {
  const std::uint64_t nodes = nodeCount;
  const int s = sideToMove(root);
  int n = 0;
  MoveGenerator g;
  genInit(root, g, 0, 0, 0, 0);
  Move m;
  while ((m = nextMove(g)) != 0) {
    Position child;
    if (make(root, child, m) && !kingInCheck(child, s) && n < 256 && allowed(m)) out[n++] = m;
  }
  nodeCount = nodes;
  return n;
}

void restrictRootMoves(const Move* moves, int n) {
  restrictedCount = 0;
  for (int i = 0; i < n && restrictedCount < 256; ++i) restricted[restrictedCount++] = moves[i];
}
