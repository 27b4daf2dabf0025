// The clock, the message log and the protocol output.
#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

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

double monotonicNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

FILE* logStream() { return logFile; }

bool openLog(const char* fileName) {
  logFile = std::fopen(fileName, "a+");
  if (!logFile) {
    std::fprintf(stderr, "Cannot open log file \"%s\": %s; running without a log\n", fileName,
                 std::strerror(errno));
    return false;
  }
  std::setvbuf(logFile, nullptr, _IONBF, 0);
  return true;
}

void logMessage(const char* format, ...) {
  if (!logFile) return;
  char buffer[8192];  // longer messages are cut (only an echoed input line can be longer)
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::fputs(buffer, logFile);
  std::fflush(logFile);
}

// Writes all bytes to a descriptor. Standard input is non-blocking, and on a terminal it
// shares its open file description with standard output, so a write can fail with EAGAIN:
// wait until the descriptor takes data again and go on.
static void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the reader has gone: nothing sensible is left to do with the text
    }
  }
}

bool uciMuted = false;

void uciOut(const char* format, ...) {
  if (uciMuted) return;
  char buffer[4096];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int size = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (size >= int(sizeof buffer)) {
    // Only replies that echo a long input text get here.
    std::string big(std::size_t(size) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    writeAll(1, big.data(), std::size_t(size));
  } else if (size > 0) {
    writeAll(1, buffer, std::size_t(size));
  }
  va_end(again);
}
