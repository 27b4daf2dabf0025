#include "driver/driver.h"

SearchLimits computeLimits(const GoValues&, int) { return SearchLimits{1, 0.005}; }
