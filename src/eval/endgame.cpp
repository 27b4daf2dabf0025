#include "eval/eval.h"

