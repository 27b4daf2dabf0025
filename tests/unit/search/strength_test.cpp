// The playing-strength levels: what a level is made of, and the choice among its lines.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/search.h"

namespace {

// Full strength from ELO_MAX on; below it every step up in level searches at least as many
// nodes and chooses within a margin no wider, so a higher level is never the weaker one.
TEST(StrengthLevel, GrowsWithTheLevelAndIsFullStrengthAtTheTop) {
  EXPECT_FALSE(strengthLevel(ELO_MAX).active);
  EXPECT_FALSE(strengthLevel(ELO_MAX + 500).active);
  EXPECT_TRUE(strengthLevel(ELO_MAX - 1).active);
  EXPECT_EQ(strengthLevel(ELO_MIN - 300).nodes, strengthLevel(ELO_MIN).nodes);
  StrengthLevel below = strengthLevel(ELO_MIN);
  EXPECT_GT(below.nodes, 0u);
  EXPECT_GT(below.margin, 0);
  EXPECT_EQ(below.lines, STRENGTH_LINES);
  for (int elo = ELO_MIN + 10; elo < ELO_MAX; elo += 10) {
    const StrengthLevel level = strengthLevel(elo);
    ASSERT_TRUE(level.active) << elo;
    EXPECT_GE(level.nodes, below.nodes) << elo;
    EXPECT_LE(level.margin, below.margin) << elo;
    EXPECT_EQ(level.lines, level.margin > 0 ? STRENGTH_LINES : 1) << elo;
    below = level;
  }
}

// A line is only ever chosen within the margin of the best; every line within it is chosen
// for some draws, the best line most often; margin 0 or a single line: always the best.
TEST(StrengthChoice, WithinTheMarginWeightedTowardsTheBest) {
  const int scores[] = {40, 30, 0, -100};  // best first; -100 is 140 below the best
  int chosen[4] = {};
  for (std::uint64_t draw = 0; draw < 5000; ++draw) chosen[chooseLine(scores, 4, 60, draw * 7919)]++;
  EXPECT_GT(chosen[0], chosen[1]);
  EXPECT_GT(chosen[1], chosen[2]);
  EXPECT_GT(chosen[2], 0);
  EXPECT_EQ(chosen[3], 0) << "a line beyond the margin";
  const int mates[] = {MATE - 3, 20, 15};
  for (std::uint64_t draw = 0; draw < 100; ++draw) {
    EXPECT_EQ(chooseLine(scores, 4, 0, draw), 0);
    EXPECT_EQ(chooseLine(scores, 1, 60, draw), 0);
    EXPECT_EQ(chooseLine(mates, 3, 120, draw), 0) << "a mate is never given up";
  }
}

// The draw depends on the seed and the position only, so a level's choice can be pinned.
TEST(StrengthChoice, TheDrawRepeatsForTheSameSeedAndPosition) {
  strengthSeed = 12345;
  seedNewGame();
  const std::uint64_t a = strengthDraw(0x1234), b = strengthDraw(0x5678);
  seedNewGame();
  EXPECT_EQ(strengthDraw(0x1234), a);
  EXPECT_EQ(strengthDraw(0x5678), b);
  EXPECT_NE(a, b);
  strengthSeed = 54321;
  seedNewGame();
  EXPECT_NE(strengthDraw(0x1234), a);
  strengthSeed = 0;  // fresh seeds: two games differ
  seedNewGame();
  const std::uint64_t c = strengthDraw(0x1234);
  seedNewGame();
  EXPECT_NE(strengthDraw(0x1234), c);
}

}  // namespace
