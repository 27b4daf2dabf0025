/*
 * Ignores its arguments, writes one notice to stderr and returns 1, never 0.
 */
#include <cstdio>

#include "tools/varn-tool/tool.h"

int toolPerft(int, char**) {
  std::fprintf(stderr, "varn-tool perft: not built yet\n");
  return 1;
}
