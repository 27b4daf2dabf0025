#include <cstdio>

#include "tools/varn-tool/tool.h"

int toolSelfplay(int, char**) {
  std::fprintf(stderr, "varn-tool selfplay: not built yet\n");
  return 1;
}
