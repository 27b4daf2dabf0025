// The SPSA schedule, its update and the state file.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "eval/eval.h"
#include "tools/varn-tool/tuning/spsa.h"

namespace {

// splitmix64: a fixed function of its input on every system, unlike the standard library's
// distributions.
std::uint64_t mix(std::uint64_t x) {
  // Adding the constant first keeps an input of 0 from staying 0, since the shifts and
  // multiplications below map 0 to itself. Unsigned overflow wraps, so the result is the same
  // everywhere.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Finite, above low (or at it, where `atLow`), at most high.
bool within(double v, double low, double high, bool atLow) {
  // The finite test comes first, so NaN and infinities fail. With atLow false, 0 is refused where
  // a figure must be positive.
  return std::isfinite(v) && (v > low || (atLow && v == low)) && v <= high;
}

// 17 significant digits bring any finite double back bit for bit: 0.1 is written as
// 0.10000000000000001. A resumed run depends on this to reach the same numbers.
std::string realText(double v) {
  char t[40];
  std::snprintf(t, sizeof t, "%.17g", v);
  return t;
}

}  // namespace

// With the default schedule a start of 850 gets c = 85 and bounds 0 to 1700. A start of 5 falls
// under both floors: c = 2, reach 20, bounds -15 to 25. Numbers are appended by rising i, which
// gives the index order that SpsaRun promises.
SpsaRun newSpsaRun(const int (&starts)[TUNED_NUMBERS], const bool (&chosen)[TUNED_NUMBERS],
                   const SpsaSchedule& schedule, std::uint64_t seed) {
  SpsaRun run;
  run.schedule = schedule;
  run.seed = seed;
  for (int i = 0; i < TUNED_NUMBERS; i++) {
    run.starts[i] = starts[i];
    if (!chosen[i]) continue;
    SpsaNumber n;
    n.index = i;
    n.start = n.theta = starts[i];
    const double magnitude = std::abs(double(starts[i]));
    n.c = std::max(schedule.cFloor, schedule.cShare * magnitude);
    // Within its own magnitude of the start either way, and at least ten floors: a weight
    // may fall to 0 or double, never turn into something of another size altogether.
    const double reach = std::max(magnitude, 10 * schedule.cFloor);
    n.low = n.start - reach;
    n.high = n.start + reach;
    run.numbers.push_back(n);
  }
  return run;
}

int spsaSign(std::uint64_t seed, int k, int index) {
  // Mixing between the inputs keeps their places apart. Joined by a plain xor, iteration 1 of
  // number 2 and iteration 2 of number 1 would share a sign in every run.
  const std::uint64_t h = mix(mix(mix(seed) ^ std::uint64_t(k)) ^ std::uint64_t(index));
  return h >> 63 ? 1 : -1;
}

// k must be at least 1, as 0 to a positive gamma would make the divisor 0. Iteration 1 uses the
// whole c; with gamma 0.101, a c of 85 has shrunk to about 42 by iteration 1000.
double spsaPerturbation(const SpsaRun& run, const SpsaNumber& n, int k) {
  return n.c / std::pow(double(k), run.schedule.gamma);
}

// The sign is drawn again here and must match the one spsaCopy used for the same k, or the credit
// goes to the wrong side. With the defaults, c = 85, k = 1 and r = 2, the size is 85 / 101^0.602,
// about 5.3. A drawn pair (r = 0) moves nothing.
double spsaStep(const SpsaRun& run, const SpsaNumber& n, int k, double r) {
  const SpsaSchedule& s = run.schedule;
  return s.a * n.c * std::pow(double(k), s.gamma) * r * spsaSign(run.seed, k, n.index) /
         (2 * std::pow(s.stability() + k, s.alpha));
}

void spsaNumbers(const SpsaRun& run, int (&out)[TUNED_NUMBERS]) {
  // The starts go in first so that held numbers keep their values; the loop then overwrites the
  // tuned ones alone.
  std::copy(std::begin(run.starts), std::end(run.starts), out);
  for (const SpsaNumber& n : run.numbers) out[n.index] = int(std::lround(n.theta));
}

void spsaCopy(const SpsaRun& run, int k, int side, int (&out)[TUNED_NUMBERS]) {
  std::copy(std::begin(run.starts), std::end(run.starts), out);
  for (const SpsaNumber& n : run.numbers) {
    // For theta 850, c 85, k 1 and a drawn sign of -1, the plus copy gets 765 and the minus copy
    // 935. Plus names the copy, not the direction of each number.
    const double v = n.theta + side * spsaSign(run.seed, k, n.index) * spsaPerturbation(run, n, k);
    out[n.index] = int(std::lround(std::clamp(v, n.low, n.high)));
  }
}

// Theta is untouched here, so pairs still being played keep the same centre. A second result for
// the same k replaces the first.
void spsaRecord(SpsaRun& run, int k, double r) { run.pending[k] = r; }

bool spsaApplyBlock(SpsaRun& run, int blockEnd) {
  // The whole block is checked before anything moves, so a false return leaves theta, pending and
  // applied as they were.
  for (int k = run.applied + 1; k <= blockEnd; k++)
    if (!run.pending.count(k)) return false;
  for (int k = run.applied + 1; k <= blockEnd; k++) {
    const double r = run.pending[k];
    // The clamp after each iteration makes the order matter: a number stopped at a bound and then
    // moved back ends elsewhere than with the two steps swapped.
    for (SpsaNumber& n : run.numbers) n.theta = std::clamp(n.theta + spsaStep(run, n, k, r), n.low, n.high);
    run.pending.erase(k);
  }
  // A blockEnd at or below applied skips both loops and returns true; the maximum keeps applied
  // from going backwards.
  run.applied = std::max(run.applied, blockEnd);
  return true;
}

// With 40 applied, concurrency 4 and a pending result for 48, the block ends at 48, or at 46 if
// last is 46. Stopping at 44 would move theta before results 45 to 48, which were played around
// the present numbers, are applied.
int spsaBlockEnd(const SpsaRun& run, int concurrency, int last) {
  int end = run.applied + concurrency;
  if (!run.pending.empty()) end = std::max(end, run.pending.rbegin()->first);
  return std::min(end, last);
}

std::string spsaStateText(const SpsaRun& run, const std::vector<std::string>& settings) {
  const SpsaSchedule& s = run.schedule;
  std::ostringstream t;
  t << "varn-tool spsa state\n";
  for (const std::string& line : settings) t << "setting " << line << "\n";
  t << "schedule " << realText(s.a) << " " << realText(s.bigA) << " " << realText(s.alpha) << " "
    << realText(s.gamma) << " " << realText(s.cShare) << " " << realText(s.cFloor) << " " << s.iterations << "\n";
  t << "seed " << run.seed << "\n";
  t << "applied " << run.applied << "\n";
  t << "games " << run.wins << " " << run.draws << " " << run.losses << "\n";
  t << "starts";
  for (int v : run.starts) t << " " << v;
  t << "\n";
  // Only the name and theta are stored for a tuned number. Its c and bounds follow from the starts
  // and the schedule, and readSpsaState derives them again through newSpsaRun.
  for (const SpsaNumber& n : run.numbers)
    t << "number " << tunedNumberName(n.index) << " " << realText(n.theta) << "\n";
  for (const auto& [k, r] : run.pending) t << "pending " << k << " " << realText(r) << "\n";
  // The closing line lets the reader tell a whole state from one cut short.
  t << "end\n";
  return t.str();
}

// Settings are filled while reading, and run is replaced before the bounds are checked, so after a
// false return neither should be relied on.
bool readSpsaState(const std::string& text, SpsaRun& run, std::vector<std::string>& settings, std::string& error) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "varn-tool spsa state") {
    error = "not a varn-tool spsa state file";
    return false;
  }
  SpsaSchedule s;
  std::uint64_t seed = 0;
  // The -1 marks an applied line not yet seen, as 0 is a valid count for a run that has just
  // begun.
  int applied = -1, wins = 0, draws = 0, losses = 0;
  int starts[TUNED_NUMBERS];
  bool haveStarts = false, haveSchedule = false, ended = false;
  std::vector<std::pair<int, double>> thetas;
  std::map<int, double> pending;
  settings.clear();
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    bool ok = true;
    if (key == "setting") {
      settings.push_back(line.substr(8));
    } else if (key == "schedule") {
      // Each figure where the schedule has a meaning: a negative count or exponent would
      // make every step NaN.
      ok = bool(f >> s.a >> s.bigA >> s.alpha >> s.gamma >> s.cShare >> s.cFloor >> s.iterations) &&
           within(s.a, 0, 1e6, false) && (s.bigA == -1 || within(s.bigA, 0, 1e9, true)) &&
           within(s.alpha, 0, 10, false) && within(s.gamma, 0, 10, false) && within(s.cShare, 0, 10, true) &&
           within(s.cFloor, 0, 1e6, false) && s.iterations >= 1 && s.iterations <= SPSA_MOST_ITERATIONS;
      haveSchedule = ok;
    } else if (key == "seed") {
      ok = bool(f >> seed) && seed <= SPSA_LARGEST_SEED;
    } else if (key == "applied") {
      ok = bool(f >> applied) && applied >= 0 && applied <= SPSA_MOST_ITERATIONS;
    } else if (key == "games") {
      ok = bool(f >> wins >> draws >> losses) && wins >= 0 && draws >= 0 && losses >= 0;
    } else if (key == "starts") {
      // Once one value fails, the rest are not read. A line with too few values fails as well, so
      // starts is used only when completely filled.
      for (int& v : starts) ok = ok && bool(f >> v) && v >= -SPSA_LARGEST_START && v <= SPSA_LARGEST_START;
      haveStarts = ok;
    } else if (key == "number") {
      std::string name;
      double theta;
      ok = bool(f >> name >> theta);
      int index = -1;
      for (int i = 0; i < TUNED_NUMBERS && ok; i++)
        if (tunedNumberName(i) == name) index = i;
      ok = ok && index >= 0 && std::isfinite(theta);
      if (ok) thetas.push_back({index, theta});
    } else if (key == "pending") {
      int k;
      double r;
      ok = bool(f >> k >> r) && k > 0 && k <= SPSA_MOST_ITERATIONS && r >= -2 && r <= 2;
      if (ok) pending[k] = r;
    } else if (key == "end") {
      ended = true;
      break;
    } else {
      ok = false;
    }
    if (!ok) {
      error = "the line \"" + line + "\" cannot be read or holds a value out of range";
      return false;
    }
  }
  // At least one number line is required: these lines alone tell which numbers are tuned.
  if (!ended || !haveStarts || !haveSchedule || applied < 0 || thetas.empty()) {
    error = "the state is incomplete";
    return false;
  }
  bool chosen[TUNED_NUMBERS] = {};
  for (const auto& [index, theta] : thetas) chosen[index] = true;
  // This waits until all lines are read because it needs both starts and schedule. It also
  // restores index order, whatever the order of the number lines.
  run = newSpsaRun(starts, chosen, s, seed);
  // A run keeps every number within its bounds; one outside them was never written by it.
  for (SpsaNumber& n : run.numbers)
    for (const auto& [index, theta] : thetas)
      if (index == n.index) {
        if (theta < n.low || theta > n.high) {
          error = "the number " + tunedNumberName(index) + " " + realText(theta) + " is outside its bounds (" +
                  realText(n.low) + " to " + realText(n.high) + ")";
          return false;
        }
        n.theta = theta;
      }
  run.applied = applied;
  run.wins = wins, run.draws = draws, run.losses = losses;
  // Results up to applied are already part of theta, so they are dropped rather than kept as
  // pending.
  for (const auto& [k, r] : pending)
    if (k > applied) run.pending[k] = r;
  return true;
}

std::string personalityText(const int (&numbers)[TUNED_NUMBERS], const std::vector<std::string>& comments) {
  std::string t;
  for (const std::string& c : comments) t += "#" + (c.empty() ? "" : " " + c) + "\n";
  // Entries 2i and 2i + 1 are the middle and end game values of weight i, the same layout
  // tunedNumberName uses.
  for (int i = 0; i < EVAL_PARAM_COUNT; i++)
    t += std::string(evalParamNames[i]) + " " + std::to_string(numbers[2 * i]) + " " +
         std::to_string(numbers[2 * i + 1]) + "\n";
  return t;
}
