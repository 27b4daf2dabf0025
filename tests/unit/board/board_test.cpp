#include <gtest/gtest.h>

#include "board/board.h"

TEST(ScorePair, LanesAddNegateAndMultiply) {
  ScorePair a = makePair(850, -1150);
  EXPECT_EQ(mgOf(a), 850);
  EXPECT_EQ(egOf(a), -1150);
  EXPECT_EQ(addPair(a, negPair(a)), ScorePair(0));
  EXPECT_EQ(mgOf(subPair(makePair(1, 2), makePair(3, 5))), -2);
  EXPECT_EQ(egOf(subPair(makePair(1, 2), makePair(3, 5))), -3);
  EXPECT_EQ(mgOf(mulPair(makePair(-60, 84), 3)), -180);
  EXPECT_EQ(egOf(mulPair(makePair(-60, 84), 3)), 252);
}

TEST(BitLayer, ScansEverySingleBit) {
  for (int s = 0; s < 64; s++) {
    Bitboard b = squareBit(s);
    EXPECT_EQ(lowBit(b), s);
    EXPECT_EQ(popCount(b), 1);
    EXPECT_EQ(popLowBit(b), s);
    EXPECT_EQ(b, Bitboard(0));
  }
  EXPECT_EQ(popCount(~Bitboard(0)), 64);
}
