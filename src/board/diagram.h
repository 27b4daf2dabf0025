// The position diagram of the log, written to any stream (the log writes it through
// logDiagram; the tests read it back from a scratch file).
#pragma once

#include <cstdio>

#include "board/board.h"

void writeDiagram(const Position& pos, FILE* out);
