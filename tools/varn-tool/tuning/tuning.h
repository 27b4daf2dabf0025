// The workbench's tuning room: the numeric core of `tune` (tuner.h), the labelled-position
// files it reads (labels.h), and the arithmetic of tuning by games, `spsa` (spsa.h). The
// commands themselves are tune.cpp and spsa.cpp; the other rooms include this header.
#pragma once

#include "tools/varn-tool/tuning/labels.h"
#include "tools/varn-tool/tuning/spsa.h"
#include "tools/varn-tool/tuning/tuner.h"
