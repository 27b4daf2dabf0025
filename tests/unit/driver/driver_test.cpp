#include <gtest/gtest.h>

#include "driver/driver.h"
