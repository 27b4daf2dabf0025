#include <gtest/gtest.h>

#include <vector>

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

// The 32-bit program walks and counts each half on its own: members on either side of the
// half boundary, in one half only and in both must come out in ascending order and counted.
TEST(BitLayer, WalksAndCountsSetsAcrossBothHalves) {
  std::vector<Bitboard> sets = {0,
                                1,
                                0x80000000ULL,
                                0x100000000ULL,
                                0x180000000ULL,
                                0x8000000000000000ULL,
                                0x00000001ffffffffULL,
                                0x8100000000000081ULL,
                                ~Bitboard(0)};
  Bitboard x = 0x9e3779b97f4a7c15ULL;  // xorshift: dense and sparse sets of every shape
  for (int i = 0; i < 200; i++) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    sets.push_back(x);
    sets.push_back(x & (x >> 5) & (x << 9));
  }
  for (Bitboard set : sets) {
    std::vector<int> expected, walked, popped;
    for (int s = 0; s < 64; s++)
      if ((set >> s) & 1) expected.push_back(s);
    forEachSquare(set, [&](int s) { walked.push_back(s); });
    for (Bitboard b = set; b;) popped.push_back(popLowBit(b));
    EXPECT_EQ(walked, expected) << std::hex << set;
    EXPECT_EQ(popped, expected) << std::hex << set;
    EXPECT_EQ(popCount(set), int(expected.size())) << std::hex << set;
    if (set) {
      EXPECT_EQ(lowBit(set), expected[0]) << std::hex << set;
    }
  }
}
