/*
 * Ignores its arguments, prints a notice to standard error and returns 1.
 */
#include <cstdio>

#include "tools/varn-tool/tool.h"

int toolBench(int, char**) {
  std::fprintf(stderr, "varn-tool bench: not built yet\n");
  return 1;
}
