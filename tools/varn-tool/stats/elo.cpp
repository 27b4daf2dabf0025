/*
 * Turns win, draw and loss counts into an Elo estimate with its interval, prints that estimate in
 * a long or a short form, and runs a sequential test on the same counts. Infinite values carry "no
 * bound" from the estimate to the text, which picks its wording by testing for them. The test
 * keeps no state: each call works from the totals it is given.
 */
#include "tools/varn-tool/stats/stats.h"

#include <cmath>
#include <cstdio>
#include <limits>

double eloOfScore(double s) {
  // The interval's ends can fall outside 0 to 1, where the formula would divide by zero or take
  // the logarithm of a negative number.
  if (s <= 0) return -std::numeric_limits<double>::infinity();
  if (s >= 1) return std::numeric_limits<double>::infinity();
  return -400.0 * std::log10(1.0 / s - 1.0);
}

double scoreOfElo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

EloEstimate eloEstimate(const Score& s) {
  EloEstimate e;
  const int n = e.games = s.games();
  if (n == 0) {
    e.low = -std::numeric_limits<double>::infinity();
    e.high = std::numeric_limits<double>::infinity();
    return e;
  }
  const double mean = (s.wins + 0.5 * s.draws) / n;
  if (s.wins + s.draws == 0 || s.losses + s.draws == 0) {
    const double edge = std::pow(0.025, 1.0 / n);  // the exact interval's far end, as a score
    const bool lost = s.wins == 0;
    e.elo = eloOfScore(lost ? 0 : 1);
    e.low = lost ? e.elo : eloOfScore(edge);
    e.high = lost ? eloOfScore(1 - edge) : e.elo;
    return e;
  }
  const double variance =
      (s.wins * (1 - mean) * (1 - mean) + s.draws * (0.5 - mean) * (0.5 - mean) + s.losses * mean * mean) / n;
  // Nine losses and a draw: mean 0.05, delta about 0.093, so the low end is below 0 and becomes
  // -inf.
  const double delta = 1.959964 * std::sqrt(variance / n);
  e.elo = eloOfScore(mean);
  e.low = eloOfScore(mean - delta);
  e.high = eloOfScore(mean + delta);
  return e;
}

namespace {

std::string signedText(double elo) {
  char t[32];
  std::snprintf(t, sizeof t, "%+.1f", elo + 0.0);  // + 0.0: an even score is +0.0, not -0.0
  return t;
}

// `full`: the summary's form, with the interval and the reason for a missing estimate.
std::string eloText(const EloEstimate& e, bool full) {
  if (e.games == 0) return full ? "not known (no games)" : "?";
  if (std::isinf(e.elo)) {
    const bool lost = e.elo < 0;
    std::string s = (lost ? "below " : "above ") + signedText(lost ? e.high : e.low);
    if (!full) return s + " (95 %)";
    return s + " (95 %; every game " + (lost ? "lost" : "won") + ": a one-sided score gives no estimate)";
  }
  std::string s = signedText(e.elo);
  // One win and one loss do this: mean 0.5, delta about 0.69.
  if (std::isinf(e.low) && std::isinf(e.high)) return s + " (95 %: unbounded)";
  if (std::isinf(e.low)) return s + " (95 %: below " + signedText(e.high) + ")";
  if (std::isinf(e.high)) return s + " (95 %: above " + signedText(e.low) + ")";
  // Both bounds are finite here. The margin is half their distance, though the estimate need not
  // lie midway between them.
  char margin[32];
  std::snprintf(margin, sizeof margin, full ? " +- %.1f" : " +- %.0f", e.margin());
  s += margin;
  if (full) s += " (95 %: " + signedText(e.low) + " to " + signedText(e.high) + ")";
  return s;
}

}  // namespace

std::string eloSummary(const EloEstimate& e) { return eloText(e, true); }

std::string eloBrief(const EloEstimate& e) { return eloText(e, false); }

double Sprt::lowerBound() const { return std::log(beta / (1 - alpha)); }
double Sprt::upperBound() const { return std::log((1 - beta) / alpha); }

double Sprt::llr(const Score& s) const {
  const double w = s.wins + 1.0, d = s.draws, n = s.games() + 2.0;  // one win and one loss more
  const double x = (w + 0.5 * d) / n;
  // Mean of the squares less the square of the mean; a draw's 0.5 squared gives the 0.25. The
  // added win and loss keep this above 0.
  const double v = (w + 0.25 * d) / n - x * x;
  const double s0 = scoreOfElo(elo0), s1 = scoreOfElo(elo1);
  // Positive when x lies above the midpoint of s0 and s1.
  return n * (s1 - s0) * (2 * x - s0 - s1) / (2 * v);
}

int Sprt::decision(const Score& s) const {
  const double l = llr(s);
  if (l >= upperBound()) return 1;
  if (l <= lowerBound()) return -1;
  return 0;
}
