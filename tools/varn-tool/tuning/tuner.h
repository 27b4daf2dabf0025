// The numeric core of varn-tool tune: the 86 numbers the tuner moves, the evaluation of a
// position as the tuner sees it, the quiet test, the error and the result scale. Kept
// apart from the command so that the tests call it directly.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"

constexpr int TUNED_NUMBERS = 86;  // 43 weights, middle and end game

// Number i is weight i / 2, its middle-game lane for even i and end-game lane for odd i.
int tunedNumber(int i);
// Sets number i and rebuilds everything derived from the weights: the evaluation's tables
// (which empties its caches). Positions set up before keep their old material and
// piece-square sum: tunerEval computes it again.
void setTunedNumber(int i, int value);

// The whole of a file, as bytes; false when it cannot be read. A folder opens like a file
// and reads as empty: it is refused as unreadable.
bool readWholeFile(const std::string& path, std::string& text);

// Whether OUT can be written, asked before the work that would fill it: an existing file is
// opened for appending (so nothing in it changes), a new one is created and removed again, so
// that a later failure leaves no empty file behind. A folder, a missing or read-only folder
// above it: false.
bool outputWritable(const std::string& path);

// The starting weights of a run (varn-tool COMMAND -from FILE): the file loaded by the
// engine's own loader, whose reply ("info string N parameters changed out of 43 total") goes
// to standard output as ever. A file that cannot be read, or that sets none of the weights
// (empty, or no line naming one: the run would start from 86 zeros), is refused on standard
// error: false.
bool loadStartingWeights(const char* command, const std::string& path);

// Number i's name in a number list: the weight's name and ".mg" or ".eg" ("pval.mg").
std::string tunedNumberName(int i);

// A number list, as -params and -hold take it: comma-separated items, each NAME.mg, NAME.eg
// or a bare NAME for both lanes of weight NAME. Sets chosen[i] for every number named (the
// others stay as they were); false, with the item in `error`, for an empty or unknown one.
bool readNumberList(const std::string& text, bool (&chosen)[TUNED_NUMBERS], std::string& error);

// The static evaluation from white's side with the current weights; computes p.psq again.
int tunerEval(Position& p);

// Not in check, and the quiescence search scores it as the static evaluation does. The
// search's deadline is switched off; standard input must give no commands (the search polls
// it), so the tuner points it at /dev/null.
bool isQuiet(const Position& p);

struct Sample {
  Position pos;
  float result;  // 1, 0.5 or 0, white's side
};

// White-side evaluations of all samples, with the current weights.
std::vector<int> tunerEvals(std::vector<Sample>& samples);
// Mean over the samples of (result - sigmoid(k * eval))^2.
double meanSquareError(const std::vector<Sample>& samples, const std::vector<int>& evals, double k);
double errorOf(std::vector<Sample>& samples, double k);
// The k that minimises the error of the given evaluations.
double fitScale(const std::vector<Sample>& samples, const std::vector<int>& evals);
