#include "eval/eval.h"

ScorePair pieceSquare[2][8][64];
int pieceValue[7];
void initEval() {}
void rebuildEvalTables() {}
