#include <gtest/gtest.h>

#include "search/search.h"
