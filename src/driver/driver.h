// Engine driver: start-up, the idle loop, the UCI interpreter, time allocation, the command
// line, the clock and the message log.
#pragma once

#include <cstdio>

#include "board/board.h"

extern const char VARN_VERSION[];   // "1.3.4 ZQ"
extern const char ENGINE_NAME[];    // "Varn64" or "Varn32"

// ---------------------------------------------------------------------------------------
// Process settings (command line and UCI options).
extern int hashMegabytes;   // "Hash", default 32
extern int cpuSetting;      // 0 wall clock, nonzero processor time
extern int omtSetting;      // stored, read by nothing
extern int razorSetting;    // razoring below this depth; 0 = off; at most 8
extern int reportFlag;      // -report: run the book report
extern int hd1Setting;      // move-count pruning limit at depths 2 and 3, default 10
extern int hd2Setting;      // the same at depths 4 and 5, default 14
extern int ponderOption;    // "Ponder", stored and echoed

// Late-move reduction by move count: entry i = 3 log10(i), entry 0 = 0.
extern double reductionTable[256];

// The tables every part of the engine reads: reductions, attack tables, keys, evaluation.
// Start-up calls it; the tests and varn-tool call it too.
void initTables();

// The whole program: start-up, then the idle loop or the book report.
int varnMain(int argc, char** argv);

// ---------------------------------------------------------------------------------------
// Clock and log.
double clockNow();                 // seconds, on the clock chosen by cpuSetting
double readClock(int cpu);
FILE* logStream();                 // the open log or null
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One protocol line (or part of one) to standard output, flushed at once.
void uciOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------------------
// The UCI interpreter: reads at most one complete line and carries it out. Called by the
// idle loop and, during a search, by the search's periodic check.
void uciPoll();

// ---------------------------------------------------------------------------------------
// Time allocation: the "go" values turned into a depth limit and a budget in seconds.
struct GoValues {
  double wtime = 0, btime = 0, winc = 0, binc = 0;  // seconds
  int movestogo = 0;
  double movetime = 0;                             // seconds
  int depth = 0;
  bool infinite = false;
};
struct SearchLimits {
  int maxDepth;
  double budget;
};
SearchLimits computeLimits(const GoValues& go, int sideToMove);
