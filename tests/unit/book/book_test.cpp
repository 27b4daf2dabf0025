#include <gtest/gtest.h>

#include "book/book.h"
