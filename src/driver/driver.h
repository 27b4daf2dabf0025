// Engine driver: start-up, the idle loop, the UCI interpreter, time allocation, the command
// line, the clock and the message log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

extern std::string logFileName;  // -log: empty = no log
extern int gameInitialised;      // set by the first "isready"

// Late-move reduction by move count: entry i = 3 log10(i), entry 0 = 0.
extern double reductionTable[256];

// The tables every part of the engine reads: reductions, attack tables, keys, evaluation.
// Start-up calls it; the tests and varn-tool call it too.
void initTables();

// The whole program: start-up, then the idle loop or the book report.
int varnMain(int argc, char** argv);

// ---------------------------------------------------------------------------------------
// Command line: a table of options {name, kind, setting}. Parsing writes its messages to
// standard error and returns false on a bad command line; the caller prints the usage text.
bool parseCommandLine(int argc, char** argv);
void printUsage(const char* programName);
// The limits start-up applies after a successful parse (razor at most 8).
void clampSettings();

// Decimal text to a number as the command line and the UCI commands read it: leading blanks
// skipped, optional sign, digits up to the first non-digit, no digits give 0. Saturates at
// the limits of the type instead of overflowing.
std::int64_t parseInt64(const char* text);
int parseInt(const char* text);

// ---------------------------------------------------------------------------------------
// Clock and log.
double clockNow();                 // seconds, on the clock chosen by cpuSetting
double readClock(int cpu);
// Seconds on a steady wall clock with microsecond resolution, whatever cpuSetting says: the
// clock the interface counts our time on, used for the moment by which "bestmove" must be out.
double monotonicNow();
FILE* logStream();                 // the open log or null
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens the log for appending, unbuffered; on failure says so on standard error and the
// engine runs without a log. Returns whether a log is open.
bool openLog(const char* fileName);

// One protocol line (or part of one) to standard output, flushed at once.
void uciOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------------------
// The UCI options (options.cpp): the "uci" reply's option lines, and a new value for the
// option of the given lower-cased name (false when there is none of that name).
void listOptions();
bool setOption(const char* name, const char* value, const std::string& raw);

// ---------------------------------------------------------------------------------------
// The UCI interpreter: reads at most one complete line and carries it out. Called by the
// idle loop and, during a search, by the search's periodic check.
void uciPoll();
// Carries out one input line (with or without its line end) as the poll does: logged,
// tokenised and dispatched, put off if a search is running. Also the in-process entry for
// tests and fuzzing.
void uciRunLine(const std::string& line);
// Waits until standard input has data (or ends), at most timeoutMs; returns at once when a
// command is already waiting to be carried out (put-off ones only outside a search).
void uciAwaitInput(int timeoutMs);
// True when standard input has ended and no command is left to carry out: the idle loop
// then ends the process.
bool uciInputDone();

// The 32-bit hash by which the interpreter recognises its command words (5381, then
// hash * 33 + c for each byte c taken as a signed char, modulo 2^32).
constexpr std::uint32_t commandHash(std::string_view word) {
  std::uint32_t h = 5381;
  for (char c : word) h = h * 33u + std::uint32_t(std::int32_t(static_cast<signed char>(c)));
  return h;
}

// ---------------------------------------------------------------------------------------
// Time allocation: the "go" values turned into a depth limit and a budget in seconds.
struct GoValues {
  double wtime = 0, btime = 0, winc = 0, binc = 0;  // seconds
  bool wtimeGiven = false, btimeGiven = false;     // the "go" line named the clock
  int movestogo = 0;
  double movetime = 0;                             // seconds
  int depth = 0;
  bool infinite = false;
  std::uint64_t nodes = 0;  // "go nodes", 0 for none
  int mate = 0;             // "go mate", moves, 0 for none
};

// "Move Overhead", milliseconds (0..5000, default 0): taken off the side's clock before the
// budget and the answer limit are worked out, for the lag of an interface, an adapter or a
// server that the engine does not see.
extern int moveOverheadMs;

// The share of a clock kept back for the pipe, the interface and the scheduler: 1 %, and
// never less than 10 milliseconds.
double clockReserve(double seconds);
// The same for a "movetime", but never more than a fifth of it: a short move time keeps most
// of itself for the search.
double movetimeReserve(double seconds);

constexpr double NO_ANSWER_LIMIT = 1e300;
struct SearchLimits {
  int maxDepth;
  double budget;
  // Seconds after "go" arrived (after "ponderhit" for a ponder search) by which "bestmove"
  // must be out whatever the time rules say: the side's clock, or the "movetime", less its
  // reserve. Zero or less: answer at once. NO_ANSWER_LIMIT when "go" named neither, and
  // for "go infinite".
  double answerWithin = NO_ANSWER_LIMIT;
  // Seconds after "go" (after "ponderhit") until that clock or move time itself is gone, no
  // reserve taken off: only a search started later has no time at all to search.
  double timeLeft = NO_ANSWER_LIMIT;
};
SearchLimits computeLimits(const GoValues& go, int sideToMove);
