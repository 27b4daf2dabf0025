#include "driver/driver.h"

void uciPoll() {}
