// Time allocation: the "go" limits turned into a depth limit and a budget in seconds.
//
// The budget is a steady share of the remaining clock plus most of the increment, capped at
// a fifth of the clock, never below 5 milliseconds. Searches that are not meant to stop on
// time get a budget of 366 days.
//
// The budget is a target the search may overshoot (up to four budgets), so beside it the
// limits carry the time by which the answer must be out: the side's clock (or the
// "movetime") less a reserve. It changes nothing while the clock is ample; with little time
// left it is what keeps the engine from losing on time.
#include <algorithm>

#include "driver/driver.h"

namespace {
constexpr double NO_TIME_LIMIT = 31622400.0;  // 366 days
constexpr double MIN_BUDGET = 0.005;
constexpr double MAX_CLOCK_SHARE = 0.2;
constexpr double INCREMENT_SHARE = 0.9;
constexpr double INCREMENT_PRESENT = 0.00001;
constexpr int TIMED_DEPTH = 99;
constexpr int INFINITE_DEPTH = 100;

// The reserve: what a loaded machine can add between our deadline and the interface reading
// "bestmove" (a descheduled engine, a late wake-up on either side). On a machine at twice
// its cores' load, 0.3 % of 1 ms naps woke more than 5 ms late and 0.02 % more than 10 ms
// (at most 48 ms); on a quiet one the reply after the deadline takes well under a
// millisecond. The share keeps the margin in proportion on long moves.
constexpr double RESERVE_SHARE = 0.01;
constexpr double RESERVE_MIN = 0.010;
// A short clock: less than 0.2 s, where without an increment the goal falls below the 5 ms
// floor, and the floor alone would spend the rest in 10 to 40 moves. With a small increment
// the goal keeps spending about the whole increment there, so the clock stays where one
// late wake-up of a loaded machine flags it. On a short clock the budget is the share the
// rule without increment takes (2.5 %) of what is left beyond the reserve and a bank kept
// for the moves to come: every move also costs the pipe and the interface a millisecond or
// so that the engine never sees, and the bank of 0.1 s pays for about a hundred of them; an
// increment builds the clock up again. With no more than that left the budget is 0: the
// search ends after its first iteration, which usually costs well under a millisecond (and
// has a bound of its own, nine tenths of the clock).
constexpr double SHORT_CLOCK = 0.2;
constexpr double SHORT_CLOCK_SHARE = 0.025;
constexpr double SHORT_CLOCK_BANK = 0.1;

// The budget from the goal of the clock rules: at least the floor of 5 ms, or on a short
// clock (named on the "go" line) the share above, if less than the goal.
double budgetFor(double goal, bool clockGiven, double clock, double within) {
  if (!clockGiven || clock >= SHORT_CLOCK) return std::max(goal, MIN_BUDGET);
  return std::min(goal, SHORT_CLOCK_SHARE * std::max(0.0, within - SHORT_CLOCK_BANK));
}
}  // namespace

double clockReserve(double seconds) { return std::max(RESERVE_MIN, RESERVE_SHARE * seconds); }

// Below 50 ms the 10 ms floor would eat a move time whole ("go movetime 10" is what an
// interface sends for a tenth of a second's "st"), and the search would answer unsearched.
// The fifth kept back still covers the poll and the pipe, which take well under a
// millisecond on a quiet machine.
constexpr double MOVETIME_RESERVE_CAP = 0.2;
double movetimeReserve(double seconds) {
  return std::min(clockReserve(seconds), MOVETIME_RESERVE_CAP * seconds);
}

int moveOverheadMs = 0;

SearchLimits computeLimits(const GoValues& go, int sideToMove) {
  if (go.infinite) return {INFINITE_DEPTH, NO_TIME_LIMIT};
  // Negative times (some interfaces send them after a time forfeit) count as 0.
  const double fullClock = std::max(0.0, sideToMove ? go.btime : go.wtime);
  double increment = std::max(0.0, sideToMove ? go.binc : go.winc);
  const bool clockGiven = sideToMove ? go.btimeGiven : go.wtimeGiven;
  // The budget and the answer limit come from the clock less the Move Overhead; only a
  // clock that is itself gone (fullClock) leaves no time for the first iteration.
  double clock = std::max(0.0, fullClock - 0.001 * moveOverheadMs);

  // The answer limit holds for every search that has a clock or a move time, whichever rule
  // below sets the budget ("go depth 8 wtime 1000" must not lose on time either).
  double within = NO_ANSWER_LIMIT, left = NO_ANSWER_LIMIT;
  if (clockGiven) within = clock - clockReserve(clock), left = fullClock;
  if (go.movetime > 0) {
    within = std::min(within, go.movetime - movetimeReserve(go.movetime));
    left = std::min(left, go.movetime);
  }

  if (go.depth > 0) return {go.depth, NO_TIME_LIMIT, within, left};
  // "go nodes" and "go mate" with neither the side's clock nor a move time: they are the
  // limits, and the search runs until one is reached.
  if ((go.nodes != 0 || go.mate != 0) && !clockGiven && go.movetime <= 0)
    return {TIMED_DEPTH, NO_TIME_LIMIT};
  if (go.movetime > 0) {
    logMessage("Time Left: %8.1f\n", go.movetime);
    return {TIMED_DEPTH, go.movetime, within, left};
  }
  // A negative move count would make the divisor zero or negative: it counts as absent.
  int movesToGo = std::max(go.movestogo, 0);
  // A negative depth also takes this rule, with the move count it came with.
  if (movesToGo != 0 || go.depth < 0) {
    // The margin of 5 moves keeps something in hand for the moves after the control.
    double goal = clock / (movesToGo + 5.0);
    logMessage("We have %8.1f seconds to make %d moves = %8.1f goal\n", clock, movesToGo, goal);
    return {TIMED_DEPTH, budgetFor(goal, clockGiven, clock, within), within, left};
  }
  double rest = std::max(0.0, clock - increment);
  double goal = increment > INCREMENT_PRESENT ? INCREMENT_SHARE * increment + rest / 30
                                              : INCREMENT_SHARE * increment + 0.025 * rest;
  goal = std::min(goal, MAX_CLOCK_SHARE * clock);
  return {TIMED_DEPTH, budgetFor(goal, clockGiven, clock, within), within, left};
}
