#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "eval/eval.h"
#include "tools/varn-tool/chess/chess.h"
#include "tools/varn-tool/tuning/tuning.h"

namespace {

std::string positionsText() {
  std::ifstream in(std::string(VARN_TEST_DATA) + "/tune/positions.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<Sample> samplesOf(const std::string& text) {
  std::vector<Sample> out;
  for (const LabelledPosition& p : readLabelledPositions(text).positions) out.push_back({p.pos, float(p.result)});
  return out;
}

// Each of the 86 numbers moved in turn: the evaluations the tuner then computes for
// positions set up before the change (with its caches full of the old values) are those of
// positions set up anew after the tables are rebuilt from scratch and the caches emptied.
TEST(Tuner, SeesEveryWeightChangeAsAFreshSetUpDoes) {
  const std::string text = positionsText();
  std::vector<Sample> samples = samplesOf(text);
  ASSERT_GT(samples.size(), 300u);
  const std::vector<int> before = tunerEvals(samples);
  int reaching = 0;
  for (int i = 0; i < TUNED_NUMBERS; i++) {
    SCOPED_TRACE(std::string(evalParamNames[i / 2]) + (i % 2 ? " end game" : " middle game"));
    const int old = tunedNumber(i);
    setTunedNumber(i, old + std::max(20, std::abs(old) / 3));
    const std::vector<int> tuned = tunerEvals(samples);

    rebuildEvalTables();
    clearEvalCaches();
    std::vector<Sample> fresh = samplesOf(text);
    std::vector<int> reference;
    for (Sample& s : fresh) {
      const int e = evaluate(s.pos);
      reference.push_back(sideToMove(s.pos) == WHITE ? e : -e);
    }
    EXPECT_EQ(tuned, reference);
    reaching += tuned != before;
    setTunedNumber(i, old);
  }
  EXPECT_EQ(tunerEvals(samples), before);
  // And every number moves some evaluation of these positions.
  EXPECT_EQ(reaching, TUNED_NUMBERS);
}

TEST(Tuner, EvaluatesFromWhitesSideAndFindsQuietPositions) {
  const struct {
    const char* fen;
    int sign;  // of the white-side evaluation
    bool quiet;
  } cases[] = {
      {"4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1", 1, true},
      {"4k3/8/8/8/8/8/3Q4/4K3 b - - 0 1", 1, true},
      {"4k3/3q4/8/8/8/8/8/4K3 w - - 0 1", -1, true},
      {"4k3/3q4/8/8/8/8/8/4K3 b - - 0 1", -1, true},
      {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", -1, false},  // the queen hangs
      {"4k3/8/8/8/8/8/8/3qK3 w - - 0 1", -1, false},    // in check
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    std::string error;
    ASSERT_TRUE(setUpFen(pos, c.fen, &error)) << error;
    EXPECT_GT(c.sign * tunerEval(pos), 150);
    EXPECT_EQ(isQuiet(pos), c.quiet);
  }
}

TEST(Tuner, FitsTheResultScale) {
  // Results that are exactly the prediction at k = 0.004: the fit must find that k.
  std::vector<Sample> samples;
  std::vector<int> evals;
  for (int e = -600; e <= 600; e += 25) {
    samples.push_back({Position{}, float(1 / (1 + std::exp(-0.004 * e)))});
    evals.push_back(e);
  }
  EXPECT_NEAR(fitScale(samples, evals), 0.004, 0.00002);
  EXPECT_LT(meanSquareError(samples, evals, 0.004), 1e-12);
}

}  // namespace
