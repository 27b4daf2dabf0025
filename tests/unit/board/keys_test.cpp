// The random-number generator and the Zobrist tables: book files store keys made from them,
// so every value must match the reference generator and the fixed drawing order.
#include <gtest/gtest.h>

#include <random>

#include "board/board.h"
#include "board_helpers.h"

TEST(MersenneTwister, MatchesTheReferenceSequence) {
  mtSeed(5489u);
  EXPECT_EQ(mtNext(), 3499211612u);
  // std::mt19937 is the same reference generator; compare well past the first regeneration
  // of the 624-word state, for the default seed and the key seed.
  for (std::uint32_t seed : {5489u, 1027u, 0u, 0xffffffffu}) {
    mtSeed(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 2000; i++) ASSERT_EQ(mtNext(), reference()) << "seed " << seed << " draw " << i;
  }
  // The C++ standard fixes the 10000th output of the default seed.
  mtSeed(5489u);
  std::uint32_t x = 0;
  for (int i = 0; i < 10000; i++) x = mtNext();
  EXPECT_EQ(x, 4123659995u);
}

TEST(ZobristKeys, FollowTheFixedDrawingOrder) {
  // Draw i of seed 1027: entry [c][t][s] takes draws 4n .. 4n+3, n = (c * 8 + t) * 64 + s.
  std::mt19937 gen(1027u);
  std::vector<std::uint64_t> draws(4096);
  for (auto& d : draws) d = gen();
  struct Entry { int c, t, s; };
  for (Entry e : {Entry{0, 0, 0}, Entry{0, 0, 1}, Entry{1, 0, 20}, Entry{0, 1, 8}, Entry{0, 6, 4},
                  Entry{1, 1, 55}, Entry{1, 3, 17}, Entry{1, 6, 63}, Entry{1, 7, 63}}) {
    int n = ((e.c * 8 + e.t) * 64 + e.s) * 4;
    SCOPED_TRACE(testing::Message() << "entry " << e.c << " " << e.t << " " << e.s);
    EXPECT_EQ(pieceKeys[e.c][e.t][e.s], draws[n] << 32 | draws[n + 1]);
    std::uint64_t pk = (e.t == PAWN || e.t == KING) ? (draws[n + 2] << 32 | draws[n + 3]) : 0;
    EXPECT_EQ(pawnKingKeys[e.c][e.t][e.s], pk);
  }
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < 8; t++)
      for (int s = 0; s < 64; s++) {
        bool used = t == PAWN || t == KING;
        EXPECT_EQ(pawnKingKeys[c][t][s] != 0, used) << c << " " << t << " " << s;
      }
}

TEST(ZobristKeys, CastleTermNeedsBothSquaresOfARight) {
  const std::uint64_t K = 0x1155d399ULL;
  struct Case { Bitboard moved; std::uint64_t term; };
  const Case cases[] = {
      {0, 0},
      {squareBit(4), 0},                                    // king moved, rooks home
      {squareBit(0) | squareBit(7), 0},                     // both rooks moved, king home
      {squareBit(4) | squareBit(7), K << 7},                // king side lost
      {squareBit(0) | squareBit(4) | squareBit(7), (K << 7) + K},
      {squareBit(60) | squareBit(56), K << 56},
      {squareBit(60) | squareBit(63), K << 63},
      {CASTLE_SQUARES, (K << 63) + (K << 56) + (K << 7) + K},  // modulo 2^64
  };
  for (const Case& c : cases) EXPECT_EQ(castleKey(c.moved), c.term) << std::hex << c.moved;
}

TEST(ZobristKeys, SideToMoveChangesKeyByBothSideKeys) {
  Position w{}, b{};
  readFen(w, "4k3/8/8/3p4/8/8/8/R3K3 w Q -");
  readFen(b, "4k3/8/8/3p4/8/8/8/R3K3 b Q -");
  EXPECT_EQ(w.key ^ b.key, pieceKeys[0][0][0] ^ pieceKeys[0][0][1]);
  EXPECT_EQ(w.pawnKingKey, b.pawnKingKey);
  EXPECT_EQ(w.pawnKingKey, pawnKingKeys[0][6][4] ^ pawnKingKeys[1][6][60] ^ pawnKingKeys[1][1][35]);
}
