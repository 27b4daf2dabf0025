/*
 * Passes the command line unchanged to varnMain, whose result becomes the exit status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { return varnMain(argc, argv); }
