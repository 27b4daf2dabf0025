// The command line: a small table-driven parser of "-name [value]" options.
#include <climits>
#include <cstdio>
#include <cstring>

#include "driver/driver.h"

int hashMegabytes = 32;
int cpuSetting = 0;
int omtSetting = 0;
int razorSetting = 0;
int reportFlag = 0;
int hd1Setting = 10;
int hd2Setting = 14;
int ponderOption = 1;
int benchFlag = 0;
std::string logFileName;

// Stops at the first character that is not a digit, so "12abc" gives 12 and "abc" gives 0.
std::int64_t parseInt64(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Accumulate as a negative number so that INT64_MIN itself fits; stop growing at the limit.
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    int digit = *text - '0';
    // True exactly when value * 10 - digit would fall below INT64_MIN. The test comes before the
    // multiplication because signed overflow is undefined.
    if (value < (INT64_MIN + digit) / 10) {
      // The inner loop stops on the last digit, and the outer loop's own step then moves past it.
      value = INT64_MIN;
      while (text[1] >= '0' && text[1] <= '9') text++;
      continue;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  // INT64_MIN has no positive counterpart, so negating it would overflow; the result becomes
  // INT64_MAX instead.
  return value == INT64_MIN ? INT64_MAX : -value;
}

// Parses in 64 bits first and then clamps, so "3000000000" gives 2147483647 rather than a wrapped
// value.
int parseInt(const char* text) {
  std::int64_t v = parseInt64(text);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

namespace {

enum OptionKind { OPT_STRING, OPT_INTEGER, OPT_FLAG };

struct CommandOption {
  const char* name;   // without the dash; an empty name ends the table
  OptionKind kind;
  void* target;       // std::string for OPT_STRING, int otherwise
};

// The kind must match the type behind target, because the parser casts the void pointer on the
// strength of kind alone. The entry with the empty name must stay last, as it stops the search.
const CommandOption optionTable[] = {
    {"log", OPT_STRING, &logFileName},
    {"cpu", OPT_INTEGER, &cpuSetting},
    {"omt", OPT_INTEGER, &omtSetting},
    {"razor", OPT_INTEGER, &razorSetting},
    {"report", OPT_FLAG, &reportFlag},
    {"hd1", OPT_INTEGER, &hd1Setting},
    {"hd2", OPT_INTEGER, &hd2Setting},
    {"", OPT_FLAG, nullptr},
};

}  // namespace

bool parseCommandLine(int argc, char** argv) {
  // "bench" (the word OpenBench and fishtest run an engine with) may come first; the options
  // follow it as they would follow the program's name.
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
    benchFlag = 1;
    first = 2;
  }
  for (int i = first; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] != '-') {
      std::fprintf(stderr, "Error in command line processing.  option expected at argument %d\n", i);
      return false;
    }
    const CommandOption* opt = optionTable;
    while (opt->name[0] && std::strcmp(opt->name, arg + 1) != 0) opt++;
    if (!opt->name[0]) {
      std::fprintf(stderr, "Error. option %s not found.\n", arg);
      return false;
    }
    if (opt->kind == OPT_FLAG) {
      *static_cast<int*>(opt->target) = 1;
      continue;
    }
    if (++i >= argc) {
      std::fprintf(stderr, "Error.  No argument.\n");
      return false;
    }
    if (opt->kind == OPT_STRING)
      *static_cast<std::string*>(opt->target) = argv[i];
    else
      *static_cast<int*>(opt->target) = parseInt(argv[i]);
  }
  return true;
}

void clampSettings() {
  if (razorSetting > 8) razorSetting = 8;
}

void printUsage(const char* programName) {
  std::fprintf(stderr, "\nusage: %s {options} \n\n", programName);
  std::fprintf(stderr, "  -log FILE      log file name\n");
  std::fprintf(stderr, "  -cpu {0|1}     cpu time?\n");
  std::fprintf(stderr, "  -help          display this help message\n");
  std::fprintf(stderr, "  -lmr {1|0}     use late move reductions\n");
  std::fprintf(stderr, "  -ckq {1|0}     use checks in quies\n");
  std::fprintf(stderr, "  -nmp {1|0}     use null move pruning\n");
  std::fprintf(stderr, "\n");
}
