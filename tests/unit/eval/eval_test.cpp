#include <gtest/gtest.h>

#include "eval/eval.h"
