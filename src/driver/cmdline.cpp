#include "driver/driver.h"

int hashMegabytes = 32;
int cpuSetting = 0;
int omtSetting = 0;
int razorSetting = 0;
int reportFlag = 0;
int hd1Setting = 10;
int hd2Setting = 14;
int ponderOption = 1;
