// The tuner's evaluation, error and result scale.
#include "tools/varn-tool/tuning/tuner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "eval/eval.h"
#include "search/search.h"

bool readWholeFile(const std::string& path, std::string& text) {
  struct stat st;
  // Opening a folder as a stream can succeed on some systems and give no text, so it is refused
  // beforehand. On false, text is left unchanged.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool outputWritable(const std::string& path) {
  // Without O_TRUNC an existing file keeps its contents during this test. O_NONBLOCK keeps the
  // open from waiting on a pipe that has no reader.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK);
  if (fd >= 0) return close(fd) == 0;
  if (errno != ENOENT) return false;
  // O_EXCL makes sure the file is newly created by this call, so the unlink below cannot remove
  // one that was there before.
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  close(fd);
  return unlink(path.c_str()) == 0;
}

bool loadStartingWeights(const char* command, const std::string& path) {
  std::string unused;
  const int set = readWholeFile(path, unused) ? loadPersonality(path.c_str()) : -1;
  if (set < 0) std::fprintf(stderr, "varn-tool %s: cannot read personality file %s\n", command, path.c_str());
  else if (set == 0)
    std::fprintf(stderr, "varn-tool %s: personality file %s sets none of the %d weights (a start from all zeros)\n",
                 command, path.c_str(), EVAL_PARAM_COUNT);
  return set > 0;
}

std::string tunedNumberName(int i) { return std::string(evalParamNames[i / 2]) + (i % 2 ? ".eg" : ".mg"); }

// Matches are added to chosen and nothing is cleared, so several lists can build on each other. A
// bare weight name matches both of its numbers. An empty item, as after a trailing comma, is an
// error, and names before a bad one stay set.
bool readNumberList(const std::string& text, bool (&chosen)[TUNED_NUMBERS], std::string& error) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    bool known = false;
    for (int i = 0; i < TUNED_NUMBERS; i++)
      if (item == tunedNumberName(i) || item == evalParamNames[i / 2]) chosen[i] = known = true;
    if (!known) {
      error = item.empty() ? "an empty name" : "\"" + item + "\"";
      return false;
    }
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

int tunedNumber(int i) { return i % 2 == 0 ? mgOf(evalParams[i / 2]) : egOf(evalParams[i / 2]); }

void setTunedNumber(int i, int value) {
  ScorePair& w = evalParams[i / 2];
  // The pair is packed again with its other half unchanged; number 5, for example, replaces only
  // the end game half of weight 2.
  w = i % 2 == 0 ? makePair(value, egOf(w)) : makePair(mgOf(w), value);
  rebuildEvalTables();
}

int tunerEval(Position& p) {
  // The stored sum may come from earlier weights, so it is refreshed before evaluating. The sign
  // then turns the score to White's side: 30 with Black to move becomes -30.
  p.psq = computePsq(p);
  const int e = evaluate(p);
  return sideToMove(p) == WHITE ? e : -e;
}

bool isQuiet(const Position& p) {
  if (p.incheck) return false;
  Position copy = p;
  copy.psq = computePsq(copy);
  copy.phase = computePhase(copy);
  // These are globals shared with the search. A leftover abort flag or a passed deadline could end
  // the quiescence search early and spoil the comparison.
  abortSearch = 0;
  ponderMode = 0;
  hardDeadline = 1e30;
  tickCount = 1;
  Move pv[PV_LENGTH];
  // The full window makes the score exact rather than a bound, as equality is what decides.
  return qsearch(copy, -INFINITE, INFINITE, 0, 0, pv) == evaluate(copy);
}

std::vector<int> tunerEvals(std::vector<Sample>& samples) {
  std::vector<int> evals(samples.size());
  for (std::size_t i = 0; i < samples.size(); i++) evals[i] = tunerEval(samples[i].pos);
  return evals;
}

double meanSquareError(const std::vector<Sample>& samples, const std::vector<int>& evals, double k) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < samples.size(); i++) {
    // For an evaluation of 100 and k = 0.004 the prediction is about 0.599; a result of 1 then
    // adds about 0.161 to the sum. evals[i] must belong to samples[i].
    const double d = samples[i].result - 1 / (1 + std::exp(-k * evals[i]));
    sum += d * d;
  }
  return sum / double(samples.size());
}

// The evaluations are made anew on each call because the weights may have changed. fitScale can
// reuse one set, as only k varies there.
double errorOf(std::vector<Sample>& samples, double k) { return meanSquareError(samples, tunerEvals(samples), k); }

// The error is unimodal in k: a scan on a logarithmic grid, then golden sections.
double fitScale(const std::vector<Sample>& samples, const std::vector<int>& evals) {
  double best = 0.001, bestError = 2;
  for (double k = 0.0002; k < 0.05; k *= 1.25) {
    const double e = meanSquareError(samples, evals, k);
    if (e < bestError) bestError = e, best = k;
  }
  // One grid step either side of the best point encloses the minimum when it lies within the grid.
  double lo = best / 1.25, hi = best * 1.25;
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 40; i++) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    // If a has the lower error, the minimum cannot lie beyond b, so that end is cut off. Each
    // round keeps about 0.618 of the interval, and 40 rounds leave a few billionths of it.
    if (meanSquareError(samples, evals, a) < meanSquareError(samples, evals, b)) hi = b;
    else lo = a;
  }
  return (lo + hi) / 2;
}
