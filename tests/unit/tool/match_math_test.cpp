// The Elo estimate and the sequential test against figures worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/varn-tool/stats/stats.h"

namespace {

TEST(Elo, EstimateAndInterval) {
  // +60 =20 -20: mean 0.7, so -400 log10(1/0.7 - 1) = 147.19. Per-game variance
  // (60 * 0.3^2 + 20 * 0.2^2 + 20 * 0.7^2) / 100 = 0.16, standard error sqrt(0.16 / 100) =
  // 0.04, bounds 0.7 -+ 0.0784 = 0.6216 and 0.7784, that is 86.23 and 218.25 Elo.
  const EloEstimate e = eloEstimate({60, 20, 20});
  EXPECT_NEAR(e.elo, 147.19, 0.01);
  EXPECT_NEAR(e.low, 86.23, 0.01);
  EXPECT_NEAR(e.high, 218.25, 0.01);

  // An even score is 0 Elo, with a symmetric interval.
  const EloEstimate even = eloEstimate({30, 40, 30});
  EXPECT_DOUBLE_EQ(even.elo, 0);
  EXPECT_NEAR(even.low, -even.high, 1e-9);

  // A one-sided score has no estimate, only the exact interval's far end: seven losses,
  // 1 - 0.025^(1/7) = 0.40962, -400 log10(1/0.40962 - 1) = -63.5 Elo; twenty wins,
  // 0.025^(1/20) = 0.83157, +277.4 Elo.
  const EloEstimate lost = eloEstimate({0, 0, 7});
  EXPECT_TRUE(std::isinf(lost.elo) && lost.elo < 0 && std::isinf(lost.low));
  EXPECT_NEAR(lost.high, -63.5, 0.05);
  const EloEstimate won = eloEstimate({20, 0, 0});
  EXPECT_TRUE(std::isinf(won.elo) && won.elo > 0 && std::isinf(won.high));
  EXPECT_NEAR(won.low, 277.4, 0.05);
  EXPECT_NEAR(scoreOfElo(eloOfScore(0.3)), 0.3, 1e-12);
}

// What the summary and the progress line print, for every shape of result: nowhere an
// infinity, and a reason where there is no estimate.
TEST(Elo, TextsOfEveryShapeOfResult) {
  const struct {
    Score score;
    const char* summary;
    const char* brief;
  } cases[] = {
      {{60, 20, 20}, "+147.2 +- 66.0 (95 %: +86.2 to +218.3)", "+147.2 +- 66"},
      {{30, 40, 30}, "+0.0 +- 53.2 (95 %: -53.2 to +53.2)", "+0.0 +- 53"},
      // +0 =1 -9: mean 0.05 (-511.5), standard error 0.0474; the interval's upper end
      // 0.1430 is -311.1, its lower one lies past a score of 0.
      {{0, 1, 9}, "-511.5 (95 %: below -311.1)", "-511.5 (95 %: below -311.1)"},
      {{1, 0, 1}, "+0.0 (95 %: unbounded)", "+0.0 (95 %: unbounded)"},
      {{0, 0, 7}, "below -63.5 (95 %; every game lost: a one-sided score gives no estimate)", "below -63.5 (95 %)"},
      {{20, 0, 0}, "above +277.4 (95 %; every game won: a one-sided score gives no estimate)", "above +277.4 (95 %)"},
      {{}, "not known (no games)", "?"},
  };
  for (const auto& c : cases) {
    const EloEstimate e = eloEstimate(c.score);
    EXPECT_EQ(eloSummary(e), c.summary);
    EXPECT_EQ(eloBrief(e), c.brief);
  }
}

TEST(Sprt, LogLikelihoodRatioAndDecisions) {
  const Sprt t{0, 10, 0.05, 0.05};
  // Bounds: log(0.05 / 0.95) and log(0.95 / 0.05) = -+2.944.
  EXPECT_NEAR(t.lowerBound(), -2.9444, 1e-4);
  EXPECT_NEAR(t.upperBound(), 2.9444, 1e-4);
  // +600 =200 -200, counted as +601 =200 -201: x = 701 / 1002 = 0.699601,
  // v = 651 / 1002 - x^2 = 0.160260, s0 = 0.5, s1 = 0.514387;
  // LLR = 1002 * 0.014387 * (1.399202 - 1.014387) / 0.320520 = 17.308: H1.
  EXPECT_NEAR(t.llr({600, 200, 200}), 17.308, 0.001);
  EXPECT_EQ(t.decision({600, 200, 200}), 1);
  // +250 =500 -250: x = 0.5, v = 376 / 1002 - 0.25 = 0.125250;
  // LLR = -1002 * 0.014387^2 / 0.250499 = -0.828: open.
  EXPECT_NEAR(t.llr({250, 500, 250}), -0.828, 0.001);
  EXPECT_EQ(t.decision({250, 500, 250}), 0);
  EXPECT_EQ(t.decision({200, 400, 400}), -1);
  // Every game lost: decided after 19 losses, not before, and never undefined.
  EXPECT_EQ(t.decision({0, 0, 18}), 0);
  EXPECT_EQ(t.decision({0, 0, 19}), -1);
  EXPECT_EQ(t.decision({19, 0, 0}), 1);
  EXPECT_EQ(t.decision({0, 0, 0}), 0);
}

}  // namespace
