#include "eval/eval.h"

ScorePair evalParams[EVAL_PARAM_COUNT];
const char* const evalParamNames[EVAL_PARAM_COUNT] = {};
void setDefaultEvalParams() {}
