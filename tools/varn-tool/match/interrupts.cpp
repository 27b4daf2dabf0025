// Ctrl-C and SIGTERM for the runners of games (match, selfplay, spsa), and the time text of
// their progress lines.
#include <cstdio>

#include "tools/varn-tool/match/match.h"

std::atomic<bool> stopGames{false};
volatile sig_atomic_t interruptedBy = 0;

namespace {

void onInterrupt(int sig) {
  stopGames = true;
  interruptedBy = sig;
}

}  // namespace

void catchInterrupts() {
  stopGames = false;
  interruptedBy = 0;
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  interrupt.sa_flags = SA_RESETHAND;  // the second signal takes its default action
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &interrupt, nullptr);
}

void releaseInterrupts() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

std::string durationText(double s) {
  char t[32];
  const long v = long(s + 0.5);
  if (v >= 3600)
    std::snprintf(t, sizeof t, "%ld:%02ld:%02ld", v / 3600, v / 60 % 60, v % 60);
  else
    std::snprintf(t, sizeof t, "%ld:%02ld", v / 60, v % 60);
  return t;
}
