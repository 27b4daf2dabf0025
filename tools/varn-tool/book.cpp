/*
 * Ignores its arguments, prints a notice to standard error and returns 1.
 */
#include <cstdio>

#include "tools/varn-tool/tool.h"

int toolBook(int, char**) {
  std::fprintf(stderr, "varn-tool book: not built yet\n");
  return 1;
}
