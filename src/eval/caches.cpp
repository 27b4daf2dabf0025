#include "eval/eval.h"

std::uint64_t etableProbes = 0;
std::uint64_t etableHits = 0;
void clearEvalCaches() {}
