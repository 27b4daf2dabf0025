#include <gtest/gtest.h>

#include "movegen/movegen.h"
