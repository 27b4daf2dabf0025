/*
 * Holds the evaluation weights as three parallel arrays tied together only by index: the live
 * pairs, their text names and the compiled-in defaults that setDefaultEvalParams copies over the
 * live ones.
 */
#include "eval/evaltables.h"

// The defaults are not loaded by this definition; setDefaultEvalParams has to run first.
ScorePair evalParams[EVAL_PARAM_COUNT];

// Order must match defaultWeights: entry 21, "pval", pairs with {850, 1150}, or 85 and 115
// centipawns. A missing name still compiles and leaves a null pointer at the end.
const char* const evalParamNames[EVAL_PARAM_COUNT] = {
    "pmob",     "nmob",       "bmob",     "rmob",     "ropen",     "rhalf",       "qmob",
    "blockedopen", "kppdist", "ntabm",    "btabm",    "rtabm",     "qtabm",       "ktabm",
    "luftp",    "ksarea",     "ksdefm",   "ksattm",   "pthreat",   "outpost",     "minorbehind",
    "pval",     "nval",       "bval",     "rval",     "qval",      "bpair",       "rpair",
    "qpair",    "pdoubled",   "predundant", "islands", "isoh",     "isoo",        "duofended",
    "pbkwd",    "passed",     "ppinc",    "ptabm",    "nwp",       "bwp",         "rwp",
    "hmb",
};

// The compiled-in weights (middle game, end game), in tenths of a centipawn.
static const int defaultWeights[EVAL_PARAM_COUNT][2] = {
    {36, 115},    {58, 50},     {54, 54},     {24, 48},    {180, 180},   {50, 70},
    {18, 26},     {-60, -84},   {0, 30},      {30, 12},    {14, 14},     {16, 12},
    {14, 14},     {12, 12},     {-108, -180}, {5, 0},      {10, 0},      {10, 0},
    {72, 120},    {30, 30},     {36, 0},      {850, 1150}, {3400, 3900}, {3400, 3900},
    {4900, 6400}, {10100, 12100}, {300, 450}, {-125, -175}, {-80, -120}, {-50, -80},
    {10, 10},     {-30, -60},   {-35, -35},   {-140, -170}, {20, 0},     {-35, -45},
    {14, 23},     {100, 160},   {10, 10},     {25, 25},    {20, 20},     {-25, -25},
    {90, 20},
};

// Overwrites every entry, so values set earlier are lost.
void setDefaultEvalParams() {
  for (int i = 0; i < EVAL_PARAM_COUNT; i++)
    evalParams[i] = makePair(defaultWeights[i][0], defaultWeights[i][1]);
}
