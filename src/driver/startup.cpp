#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

const char VARN_VERSION[] = "1.3.4 ZQ";
#if defined(__x86_64__)
const char ENGINE_NAME[] = "Varn64";
#else
const char ENGINE_NAME[] = "Varn32";
#endif

double reductionTable[256];

void initTables() {
  reductionTable[0] = 0.0;
  for (int i = 1; i < 256; i++) reductionTable[i] = 3.0 * std::log10(double(i));
  initAttackTables();
  initKeys();
  initEval();
}

int varnMain(int, char**) {
  std::fprintf(stderr, "varnMain: not built yet\n");
  return 1;
}
