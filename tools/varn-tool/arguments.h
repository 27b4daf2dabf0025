// The arguments of a subcommand, read left to right by one cursor. Every option takes its
// values through it, and a value asked for past the last argument is refused rather than
// read: an option with two values (-sprt ELO0 ELO1) at the end of the line cannot reach
// beyond argv.
#pragma once

#include <string>

// The two refusals of an option, on standard error, the same for every subcommand:
// "varn-tool COMMAND: unknown option X" and "varn-tool COMMAND: bad or missing value for X".
// Both return false; the caller then prints its usage (status 2).
bool refuseUnknownOption(const char* command, const std::string& option);
bool refuseBadValue(const char* command, const std::string& option);

struct Arguments {
  int count;
  char** values;
  int at = 0;  // the argument being read

  bool more() const { return at < count; }
  std::string current() const { return values[at]; }
  void advance() { at++; }

  // The value after the current argument, the cursor moved onto it; null when there is none.
  const char* nextValue();
  // The next value as a whole number from low to high, or a finite real; false (out
  // unchanged) when it is missing, malformed or out of range.
  bool nextInteger(long long& out, long long low, long long high);
  bool nextReal(double& out);
  bool nextText(std::string& out);

  template <typename T>
  bool nextInteger(T& out, long long low, long long high) {
    long long v;
    if (!nextInteger(v, low, high)) return false;
    out = T(v);
    return true;
  }
};
