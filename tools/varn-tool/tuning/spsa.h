// The arithmetic of varn-tool spsa, tuning by games: simultaneous perturbation stochastic
// approximation over a chosen set of the 86 numbers. Pure functions and a plain record, so
// that the tests drive a run with results of their own instead of games.
//
// Iteration k (from 1) pushes every tuned number up or down by its step c_k at once, the
// signs drawn at random, plays a game pair between the plus and the minus copy, and moves
// each number toward the side that scored:
//
//   c_k = c / k^gamma                 the perturbation
//   a_k = a c^2 / (A + k)^alpha       the learning rate
//   theta += a_k r / (2 c_k delta) = a c k^gamma r delta / (2 (A + k)^alpha)
//
// where delta is the number's sign (+1 or -1) and r the plus copy's points minus the minus
// copy's over the pair (-2 to 2). Each number has its own c, a share of its starting
// magnitude with a floor, and a is the same dimensionless figure for all, so that every
// number's step is the same share of its own perturbation: a pawn value of 850 and a
// mobility weight of 36 move alike in proportion. The numbers are reals in the run and are
// rounded to integers only when a personality file is written (the plus and minus copies
// included); each stays within its bounds.
//
// A run with concurrency K plays K pairs at a time, a block of K iterations all perturbed
// around the same numbers (each with its own signs), and applies the block's results in
// the order of their iteration numbers once all have come in. The signs are a function of
// the seed, the iteration and the number alone, so a run resumed from its state, or played
// again with the same seed and results, reaches the same numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/varn-tool/tuning/tuner.h"

// The ranges of a run: its iterations (as -iterations takes them), its seed (as -seed takes
// it) and the size of a starting number (far inside the engine's 31-bit lanes, with room for
// the number to double).
constexpr int SPSA_MOST_ITERATIONS = 10000000;
constexpr std::uint64_t SPSA_LARGEST_SEED = 0x7fffffffffffffffULL;
constexpr int SPSA_LARGEST_START = 1 << 28;

struct SpsaSchedule {
  double a = 1.0;          // learning rate, in units of each number's c (see spsaStep)
  double bigA = -1;        // the stability constant A; below 0: a tenth of the iterations
  double alpha = 0.602;    // the usual exponents of the schedule
  double gamma = 0.101;
  double cShare = 0.10;    // c of a number: this share of its starting magnitude...
  double cFloor = 2;       // ...but at least this
  int iterations = 1000;   // planned, for A
  double stability() const { return bigA >= 0 ? bigA : iterations / 10.0; }
};

// A tuned number: where it started, where it is, its perturbation scale and its bounds.
struct SpsaNumber {
  int index = 0;  // 0..85, as tunedNumber counts
  double start = 0, theta = 0, c = 0, low = 0, high = 0;
};

struct SpsaRun {
  SpsaSchedule schedule;
  std::uint64_t seed = 1;
  int starts[TUNED_NUMBERS] = {};  // every number at its starting value
  std::vector<SpsaNumber> numbers;  // the tuned ones, in index order
  int applied = 0;                  // iterations whose results are in theta
  std::map<int, double> pending;    // results of the current block, by iteration
  int wins = 0, draws = 0, losses = 0;  // games of the plus copy, over the whole run
};

// A run at its start: the chosen numbers tuned from their starting values, the others held.
SpsaRun newSpsaRun(const int (&starts)[TUNED_NUMBERS], const bool (&chosen)[TUNED_NUMBERS],
                   const SpsaSchedule& schedule, std::uint64_t seed);

// The sign (+1 or -1) of number `index` in iteration k.
int spsaSign(std::uint64_t seed, int k, int index);
// c_k of a number.
double spsaPerturbation(const SpsaRun& run, const SpsaNumber& n, int k);
// What iteration k with result r adds to a number before the bounds (see above).
double spsaStep(const SpsaRun& run, const SpsaNumber& n, int k, double r);

// All 86 numbers of the plus (side +1) or minus (side -1) copy of iteration k, rounded.
void spsaCopy(const SpsaRun& run, int k, int side, int (&out)[TUNED_NUMBERS]);
// All 86 numbers as they stand, rounded.
void spsaNumbers(const SpsaRun& run, int (&out)[TUNED_NUMBERS]);

// Iteration k's result, kept until its block is applied.
void spsaRecord(SpsaRun& run, int k, double r);
// Applies the pending results of iterations applied+1 .. blockEnd, in order, if all are in;
// false (nothing applied) while one is missing.
bool spsaApplyBlock(SpsaRun& run, int blockEnd);
// The iterations of the block that starts after the last applied one: K of them, or more
// when results of a wider block (an earlier run with more at once) are pending, and none
// past `last`.
int spsaBlockEnd(const SpsaRun& run, int concurrency, int last);

// The state file: the schedule, the seed, every number's start and every tuned number's
// place (reals written exactly), the pending results, and the settings lines of the command
// (kept in order, read back as they were written).
std::string spsaStateText(const SpsaRun& run, const std::vector<std::string>& settings);
// false, with the reason in `error`, for a text that is not a whole state or holds a figure
// out of its range (a schedule figure without meaning, a number outside its bounds).
bool readSpsaState(const std::string& text, SpsaRun& run, std::vector<std::string>& settings, std::string& error);

// A personality file of the numbers, after the comment lines given (each without '#').
std::string personalityText(const int (&numbers)[TUNED_NUMBERS], const std::vector<std::string>& comments);
