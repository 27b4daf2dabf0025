#include <sys/resource.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>

#include "driver/driver.h"

static FILE* logFile = nullptr;

double readClock(int cpu) {
  std::uint64_t ms;
  if (cpu) {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    ms = std::uint64_t(u.ru_utime.tv_sec) * 1000 + std::uint64_t(u.ru_utime.tv_usec) / 1000 +
         std::uint64_t(u.ru_stime.tv_sec) * 1000 + std::uint64_t(u.ru_stime.tv_usec) / 1000;
  } else {
    timeval tv;
    gettimeofday(&tv, nullptr);
    ms = std::uint64_t(tv.tv_sec) * 1000 + std::uint64_t(tv.tv_usec) / 1000;
  }
  return double(ms) * 0.001;
}

double clockNow() { return readClock(cpuSetting); }

FILE* logStream() { return logFile; }

void logMessage(const char* format, ...) {
  if (!logFile) return;
  char buffer[8192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::fputs(buffer, logFile);
  std::fflush(logFile);
}

void uciOut(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}
