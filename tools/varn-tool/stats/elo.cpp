#include "tools/varn-tool/stats/stats.h"

#include <cmath>
#include <limits>

double eloOfScore(double s) {
  if (s <= 0) return -std::numeric_limits<double>::infinity();
  if (s >= 1) return std::numeric_limits<double>::infinity();
  return -400.0 * std::log10(1.0 / s - 1.0);
}

double scoreOfElo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

EloEstimate eloEstimate(const Score& s) {
  EloEstimate e;
  const int n = s.games();
  if (n == 0) {
    e.low = -std::numeric_limits<double>::infinity();
    e.high = std::numeric_limits<double>::infinity();
    return e;
  }
  const double mean = (s.wins + 0.5 * s.draws) / n;
  const double variance =
      (s.wins * (1 - mean) * (1 - mean) + s.draws * (0.5 - mean) * (0.5 - mean) + s.losses * mean * mean) / n;
  const double delta = 1.959964 * std::sqrt(variance / n);
  e.elo = eloOfScore(mean);
  e.low = eloOfScore(mean - delta);
  e.high = eloOfScore(mean + delta);
  return e;
}

double Sprt::lowerBound() const { return std::log(beta / (1 - alpha)); }
double Sprt::upperBound() const { return std::log((1 - beta) / alpha); }

double Sprt::llr(const Score& s) const {
  const double w = s.wins + 1.0, d = s.draws, n = s.games() + 2.0;  // one win and one loss more
  const double x = (w + 0.5 * d) / n;
  const double v = (w + 0.25 * d) / n - x * x;
  const double s0 = scoreOfElo(elo0), s1 = scoreOfElo(elo1);
  return n * (s1 - s0) * (2 * x - s0 - s1) / (2 * v);
}

int Sprt::decision(const Score& s) const {
  const double l = llr(s);
  if (l >= upperBound()) return 1;
  if (l <= lowerBound()) return -1;
  return 0;
}
