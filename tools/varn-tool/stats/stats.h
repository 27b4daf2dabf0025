// The arithmetic of a match result: the Elo difference with its 95 % interval, and the
// sequential probability ratio test that stops a match once it has decided.
#pragma once

#include <cmath>
#include <string>

struct Score {
  int wins = 0, draws = 0, losses = 0;  // of the first configuration
  int games() const { return wins + draws + losses; }
};

// Elo difference for a mean score s (0 < s < 1) under the logistic model:
// -400 log10(1 / s - 1).
double eloOfScore(double s);
// The mean score expected at an Elo difference: 1 / (1 + 10^(-elo / 400)).
double scoreOfElo(double elo);

// The Elo difference of a result with its 95 % interval. The interval comes from the mean
// score's normal approximation: the per-game variance of the results (1, 1/2, 0) around
// their mean, divided by the number of games, gives the standard error of the mean score;
// mean ± 1.959964 standard errors, turned into Elo, are the bounds (a bound past a score
// of 0 or 1 is -inf or +inf).
//
// A one-sided score, every game lost (or won), has no variance and no Elo: elo is -inf
// (+inf), and so is that side's bound. The other bound is the end of the exact 95 %
// interval, the score p at which losing all N games has a chance of 2.5 %: p = 1 -
// 0.025^(1/N). Whatever the share of draws, a side whose mean score is p loses a game with
// a chance of at most 1 - p, so any better side would lose all N less often than that. Seven
// straight losses give below -63.5 Elo, twenty below -277.4. No games: no bound at all.
struct EloEstimate {
  int games = 0;
  double elo = 0, low = 0, high = 0;
  // The "±" figure; infinite when a bound is.
  double margin() const { return std::isfinite(high - low) ? (high - low) / 2 : INFINITY; }
};
EloEstimate eloEstimate(const Score& s);

// The estimate as the match summary writes it, with one decimal: "+147.2 +- 66.0 (95 %:
// +86.2 to +218.3)"; "-511.5 (95 %: below -240.9)" when only one bound is finite, "+0.0
// (95 %: unbounded)" when neither is; "below -63.5 (95 %; every game lost: a one-sided score
// gives no estimate)", or "above ...", for a one-sided score; "not known (no games)".
// eloBrief is the progress line's shorter form: "+147.2 +- 66", "-511.5 (95 %: below
// -240.9)", "below -63.5 (95 %)", "?".
std::string eloSummary(const EloEstimate& e);
std::string eloBrief(const EloEstimate& e);

// The sequential test of H0: Elo = elo0 against H1: Elo = elo1 (logistic Elo), as a
// generalised SPRT on the mean game score with its normal approximation:
//
//   s0, s1 = scoreOfElo(elo0), scoreOfElo(elo1)
//   x = (W + D/2) / N,  v = (W + D/4) / N - x^2   (per-game variance of the results)
//   LLR = N (s1 - s0) (2x - s0 - s1) / (2v)
//
// W, D, L and N count one win and one loss more than were played. Without them a side
// that loses (or wins) every game has no variance and the ratio is undefined, so a match
// against a hopeless configuration would never stop; with them it stops after about 19
// straight losses at elo0 0, elo1 10, and the ratio of a real match moves by a game's worth.
// The test accepts H1 when LLR >= log((1 - beta) / alpha) and H0 when
// LLR <= log(beta / (1 - alpha)).
struct Sprt {
  double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
  double lowerBound() const;
  double upperBound() const;
  double llr(const Score& s) const;
  // -1 H0 accepted (no better than elo0), +1 H1 accepted, 0 not yet decided.
  int decision(const Score& s) const;
};
