/*
 * Runs the registered GoogleTest cases after one call to initTables.
 */
#include <gtest/gtest.h>

#include "driver/driver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  initTables();
  return RUN_ALL_TESTS();
}
