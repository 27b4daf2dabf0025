/*
 * Answers toolEval with a message and status 1, ignoring its arguments.
 */
#include <cstdio>

#include "tools/varn-tool/tool.h"

int toolEval(int, char**) {
  std::fprintf(stderr, "varn-tool eval: not built yet\n");
  return 1;
}
