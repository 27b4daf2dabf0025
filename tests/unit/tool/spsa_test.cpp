// The arithmetic of varn-tool spsa, driven by results made up here instead of games.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "tools/varn-tool/tuning/tuning.h"

namespace {

constexpr int PVAL_MG = 42, PVAL_EG = 43, KPPDIST_MG = 16, NMOB_EG = 3;

void defaults(int (&starts)[TUNED_NUMBERS]) {
  for (int i = 0; i < TUNED_NUMBERS; i++) starts[i] = tunedNumber(i);
}

SpsaRun runOf(std::initializer_list<int> tuned, SpsaSchedule s, std::uint64_t seed) {
  int starts[TUNED_NUMBERS];
  defaults(starts);
  bool chosen[TUNED_NUMBERS] = {};
  for (int i : tuned) chosen[i] = true;
  return newSpsaRun(starts, chosen, s, seed);
}

const SpsaNumber& numberOf(const SpsaRun& run, int index) {
  for (const SpsaNumber& n : run.numbers)
    if (n.index == index) return n;
  static SpsaNumber none;
  ADD_FAILURE() << "number " << index << " is not tuned";
  return none;
}

// The pawn's middle-game value (850, c 85) and the kings' middle-game pull to passed pawns
// (0, c the floor 2), one pair at a time, seed 7, a 2, A 10. The rows were worked out apart
// from the program with the formulas of spsa.h: c_k = c / k^0.101,
// theta += a c k^0.101 r sign / (2 (A + k)^0.602), the signs from splitmix64.
TEST(Spsa, UpdatesOnAFixedSequenceOfResultsFollowTheSchedule) {
  SpsaSchedule s;
  s.a = 2;
  s.bigA = 10;
  SpsaRun run = runOf({PVAL_MG, KPPDIST_MG}, s, 7);
  EXPECT_DOUBLE_EQ(numberOf(run, PVAL_MG).c, 85);
  EXPECT_DOUBLE_EQ(numberOf(run, KPPDIST_MG).c, 2);
  const struct {
    double r;
    int signPawn, signKing;  // of the iteration
    int plusPawn, plusKing;  // the plus copy, rounded
    double pawn, king;       // after the iteration
  } rows[] = {
      {2, 1, 1, 935, 2, 890.1356707113059, 0.9443687226189642},
      {-1, 1, 1, 969, 3, 869.7109632399739, 0.4637873703523295},
      {0, -1, -1, 794, -1, 869.7109632399739, 0.4637873703523295},
      {1, 1, 1, 944, 2, 889.6754388465672, 0.9335397375662893},
      {-2, 1, -1, 962, -1, 850.4978274754585, 1.8553658874747296},
      {1, 1, -1, 921, 0, 869.6903461761423, 1.403777212164524},
      {2, -1, 1, 800, 3, 832.1002382398012, 2.2882503400784318},
      {2, 1, -1, 901, 1, 868.9120304561515, 1.422090523223131},
  };
  int k = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "iteration " << ++k);
    EXPECT_EQ(spsaSign(7, k, PVAL_MG), row.signPawn);
    EXPECT_EQ(spsaSign(7, k, KPPDIST_MG), row.signKing);
    int plus[TUNED_NUMBERS], minus[TUNED_NUMBERS];
    spsaCopy(run, k, 1, plus);
    spsaCopy(run, k, -1, minus);
    EXPECT_EQ(plus[PVAL_MG], row.plusPawn);
    EXPECT_EQ(plus[KPPDIST_MG], row.plusKing);
    // The minus copy mirrors the plus copy around the numbers as they stand.
    EXPECT_NEAR(plus[PVAL_MG] + minus[PVAL_MG], 2 * numberOf(run, PVAL_MG).theta, 1.0);
    spsaRecord(run, k, row.r);
    ASSERT_TRUE(spsaApplyBlock(run, k));
    EXPECT_NEAR(numberOf(run, PVAL_MG).theta, row.pawn, 1e-9);
    EXPECT_NEAR(numberOf(run, KPPDIST_MG).theta, row.king, 1e-9);
  }
  int now[TUNED_NUMBERS];
  spsaNumbers(run, now);
  EXPECT_EQ(now[PVAL_MG], 869);
  EXPECT_EQ(now[KPPDIST_MG], 1);
}

// Results that always favour the copy nearer a target: the numbers go there and stop at the
// bounds on the way, whatever the signs.
TEST(Spsa, MovesTowardTheSideThatScoresAndKeepsItsBounds) {
  SpsaSchedule s;
  s.iterations = 400;
  SpsaRun run = runOf({PVAL_MG, PVAL_EG}, s, 3);
  const SpsaNumber& mg = numberOf(run, PVAL_MG);
  EXPECT_DOUBLE_EQ(mg.low, 0);
  EXPECT_DOUBLE_EQ(mg.high, 1700);
  for (int k = 1; k <= 400; k++) {
    int plus[TUNED_NUMBERS], minus[TUNED_NUMBERS];
    spsaCopy(run, k, 1, plus);
    spsaCopy(run, k, -1, minus);
    // The middle-game value wants 1000, the end-game value 5000 (past its bound, 2300).
    const double plusMiss = std::abs(plus[PVAL_MG] - 1000) + std::abs(plus[PVAL_EG] - 5000) / 10.0;
    const double minusMiss = std::abs(minus[PVAL_MG] - 1000) + std::abs(minus[PVAL_EG] - 5000) / 10.0;
    spsaRecord(run, k, plusMiss < minusMiss ? 2 : plusMiss > minusMiss ? -2 : 0);
    ASSERT_TRUE(spsaApplyBlock(run, k));
    for (const int copy : {plus[PVAL_EG], minus[PVAL_EG]}) ASSERT_LE(copy, 2300);
    ASSERT_LE(numberOf(run, PVAL_EG).theta, 2300);
  }
  EXPECT_NEAR(numberOf(run, PVAL_MG).theta, 1000, 40);
  EXPECT_GT(numberOf(run, PVAL_EG).theta, 2200);
}

TEST(Spsa, NumberListsNameLanesOrWholeWeights) {
  const struct {
    const char* text;
    std::vector<int> chosen;  // empty: refused
  } cases[] = {
      {"pval", {PVAL_MG, PVAL_EG}},
      {"pval.eg", {PVAL_EG}},
      {"nmob.eg,pval.mg", {NMOB_EG, PVAL_MG}},
      {"pval,pval.mg", {PVAL_MG, PVAL_EG}},
      {"", {}},
      {"pval,", {}},
      {"pawn", {}},
      {"pval.xg", {}},
      {"PVAL", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bool chosen[TUNED_NUMBERS] = {};
    std::string error;
    const bool ok = readNumberList(c.text, chosen, error);
    EXPECT_EQ(ok, !c.chosen.empty());
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    for (int i = 0; i < TUNED_NUMBERS; i++)
      EXPECT_EQ(chosen[i], std::find(c.chosen.begin(), c.chosen.end(), i) != c.chosen.end()) << i;
  }
}

// Every number outside the list stays at its start in the copies and in the result.
TEST(Spsa, LeavesTheNumbersOutsideTheListUntouched) {
  int starts[TUNED_NUMBERS];
  defaults(starts);
  starts[KPPDIST_MG] = 77;  // a start other than the defaults: what -from gives
  bool chosen[TUNED_NUMBERS] = {};
  chosen[PVAL_MG] = chosen[NMOB_EG] = true;
  SpsaSchedule s;
  s.bigA = 1;  // large steps from the first iteration on
  SpsaRun run = newSpsaRun(starts, chosen, s, 5);
  ASSERT_EQ(run.numbers.size(), 2u);
  for (int k = 1; k <= 20; k++) {
    int copies[2][TUNED_NUMBERS];
    spsaCopy(run, k, 1, copies[0]);
    spsaCopy(run, k, -1, copies[1]);
    for (const auto& copy : copies)
      for (int i = 0; i < TUNED_NUMBERS; i++) {
        if (!chosen[i]) {
          ASSERT_EQ(copy[i], starts[i]) << tunedNumberName(i);
        }
      }
    EXPECT_NE(copies[0][PVAL_MG], copies[1][PVAL_MG]);
    spsaRecord(run, k, k % 3 - 1);
    ASSERT_TRUE(spsaApplyBlock(run, k));
  }
  int now[TUNED_NUMBERS];
  spsaNumbers(run, now);
  for (int i = 0; i < TUNED_NUMBERS; i++) {
    if (!chosen[i]) {
      EXPECT_EQ(now[i], starts[i]) << tunedNumberName(i);
    }
  }
  EXPECT_NE(now[PVAL_MG], starts[PVAL_MG]);
  EXPECT_NE(now[NMOB_EG], starts[NMOB_EG]);
}

// The result of iteration k in a made-up match: the copy whose pawn value is nearer 1000
// wins both games.
double madeUpResult(const SpsaRun& run, int k) {
  int plus[TUNED_NUMBERS], minus[TUNED_NUMBERS];
  spsaCopy(run, k, 1, plus);
  spsaCopy(run, k, -1, minus);
  const int p = std::abs(plus[PVAL_MG] - 1000), m = std::abs(minus[PVAL_MG] - 1000);
  return p < m ? 2 : p > m ? -2 : k % 2;  // an even fight: a draw and a win, or two draws
}

// Plays blocks of `concurrency` pairs up to iteration `last`, the results of each block
// coming in last first (as games of different lengths finish), and stops once `stopAt`
// results are in, whether or not the block is complete.
void drive(SpsaRun& run, int concurrency, int last, int stopAt) {
  int recorded = 0;
  while (run.applied < last) {
    const int end = spsaBlockEnd(run, concurrency, last);
    for (int k = end; k > run.applied; k--) {
      if (run.pending.count(k)) continue;
      if (recorded == stopAt) return;
      spsaRecord(run, k, madeUpResult(run, k));
      recorded++;
    }
    ASSERT_TRUE(spsaApplyBlock(run, end));
  }
}

TEST(Spsa, AResumedStateReachesTheNumbersOfAnUninterruptedRun) {
  SpsaSchedule s;
  s.iterations = 30;
  const std::vector<std::string> settings = {"from personalities/x.txt", "params pval,nmob"};
  SpsaRun whole = runOf({PVAL_MG, PVAL_EG, NMOB_EG, KPPDIST_MG}, s, 11);
  drive(whole, 4, 30, -1);
  ASSERT_EQ(whole.applied, 30);

  // Stopped after 2, 13 (inside a block), 16 (at a block's end) and 29 results; each time
  // the state written, read back into a fresh run and driven on.
  for (int stopAt : {2, 13, 16, 29}) {
    SCOPED_TRACE("stopped after " + std::to_string(stopAt) + " results");
    SpsaRun first = runOf({PVAL_MG, PVAL_EG, NMOB_EG, KPPDIST_MG}, s, 11);
    drive(first, 4, 30, stopAt);
    const std::string text = spsaStateText(first, settings);
    SpsaRun resumed;
    std::vector<std::string> readSettings;
    std::string error;
    ASSERT_TRUE(readSpsaState(text, resumed, readSettings, error)) << error;
    EXPECT_EQ(readSettings, settings);
    EXPECT_EQ(spsaStateText(resumed, settings), text);
    drive(resumed, 4, 30, -1);
    EXPECT_EQ(spsaStateText(resumed, settings), spsaStateText(whole, settings));
  }
  EXPECT_NE(numberOf(whole, PVAL_MG).theta, 850);
}

TEST(Spsa, RefusesStatesThatAreNotWhole) {
  SpsaRun run = runOf({PVAL_MG}, SpsaSchedule{}, 1);
  spsaRecord(run, 1, 1);
  const std::string good = spsaStateText(run, {"depth 0"});
  SpsaRun back;
  std::vector<std::string> settings;
  std::string error;
  ASSERT_TRUE(readSpsaState(good, back, settings, error)) << error;
  EXPECT_EQ(back.pending.at(1), 1);
  // The line starting with `key` replaced by `line`.
  auto with = [&](const std::string& key, const std::string& line) {
    const std::size_t at = good.find("\n" + key) + 1;
    return std::string(good).replace(at, good.find('\n', at) - at, line);
  };
  const std::size_t firstStart = good.find("\nstarts ") + 8;
  const std::string broken[] = {
      "",
      good.substr(0, good.find("end\n")),                        // cut short
      "varn-tool spsa state\nend\n",                             // nothing in it
      std::string(good).replace(good.find("pval.mg"), 7, "pval.xx"),  // an unknown number
      with("pending", "pending 1 7"),                            // no pair scores 7
      // Figures out of their range: a planned count of 0 or below (the step would be NaN), a
      // learning rate or perturbation floor of 0, a negative exponent, a number far outside
      // its bounds (850 can reach 0 to 1700), a start the engine's lanes cannot hold, a
      // negative count of games or iterations.
      with("schedule", "schedule 1 -1 0.602 0.101 0.1 2 -5"),
      with("schedule", "schedule 1 -1 0.602 0.101 0.1 2 0"),
      with("schedule", "schedule 0 -1 0.602 0.101 0.1 2 1000"),
      with("schedule", "schedule 1 -1 0.602 0.101 0.1 0 1000"),
      with("schedule", "schedule 1 -1 -0.602 0.101 0.1 2 1000"),
      with("schedule", "schedule 1 -7 0.602 0.101 0.1 2 1000"),
      with("schedule", "schedule 1 -1 nan 0.101 0.1 2 1000"),
      with("number", "number pval.mg 1e300"),
      with("number", "number pval.mg 1701"),
      with("number", "number pval.mg -1"),
      std::string(good).replace(firstStart, good.find(' ', firstStart) - firstStart, "1000000000"),
      with("games", "games -1 0 1"),
      with("applied", "applied -1"),
      with("seed", "seed -1"),
  };
  for (const std::string& text : broken) {
    EXPECT_FALSE(readSpsaState(text, back, settings, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // The bounds themselves are inside.
  EXPECT_TRUE(readSpsaState(with("number", "number pval.mg 1700"), back, settings, error)) << error;
  EXPECT_TRUE(readSpsaState(with("number", "number pval.mg 0"), back, settings, error)) << error;
}

}  // namespace
