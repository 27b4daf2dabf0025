/*
 * Turns command-line words into checked values. The typed readers all fetch through nextValue,
 * which moves the cursor first, so a malformed value is already consumed when it is refused.
 * Outputs change only on success.
 */
#include "tools/varn-tool/arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

bool refuseUnknownOption(const char* command, const std::string& option) {
  std::fprintf(stderr, "varn-tool %s: unknown option %s\n", command, option.c_str());
  return false;
}

bool refuseBadValue(const char* command, const std::string& option) {
  std::fprintf(stderr, "varn-tool %s: bad or missing value for %s\n", command, option.c_str());
  return false;
}

const char* Arguments::nextValue() {
  if (at + 1 >= count) return nullptr;
  return values[++at];
}

bool Arguments::nextInteger(long long& out, long long low, long long high) {
  const char* text = nextValue();
  if (!text) return false;
  char* end = nullptr;
  // strtoll signals overflow through errno but never clears it, so a stale error would refuse a
  // good value.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end || errno || v < low || v > high) return false;
  out = v;
  return true;
}

bool Arguments::nextReal(double& out) {
  const char* text = nextValue();
  if (!text) return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod accepts "inf" and "nan" and turns 1e999 into infinity; isfinite refuses all three.
  if (end == text || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool Arguments::nextText(std::string& out) {
  const char* text = nextValue();
  if (text) out = text;
  return text != nullptr;
}
