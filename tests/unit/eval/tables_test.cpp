// The derived tables against the worked values of the default weights, and their behaviour
// under other weights.
#include "tests/unit/eval/eval_fixture.h"

namespace {

using TablesTest = EvalTest;

TEST_F(TablesTest, DefaultWeightsInOrder) {
  struct Case {
    const char* name;
    int mg, eg;
  };
  // First, last and a few in between, by their place in the fixed order.
  const Case cases[] = {{"pmob", 36, 115},     {"blockedopen", -60, -84}, {"luftp", -108, -180},
                        {"pval", 850, 1150},   {"qval", 10100, 12100},    {"isoo", -140, -170},
                        {"rwp", -25, -25},     {"hmb", 90, 20}};
  for (const Case& c : cases) {
    // The search stops at EVAL_PARAM_COUNT when no name matches, and the ASSERT below then leaves
    // the test before evalParams is read past its end.
    int i = 0;
    while (i < EVAL_PARAM_COUNT && std::string(evalParamNames[i]) != c.name) i++;
    ASSERT_LT(i, EVAL_PARAM_COUNT) << c.name;
    EXPECT_EQ(lanesOf(evalParams[i]), (Lanes{c.mg, c.eg})) << c.name;
  }
  // The lookup above goes by name and would pass in any order. These three pin the places: first,
  // last, and the P_PVAL index that code uses directly.
  EXPECT_STREQ(evalParamNames[0], "pmob");
  EXPECT_STREQ(evalParamNames[P_PVAL], "pval");
  EXPECT_STREQ(evalParamNames[EVAL_PARAM_COUNT - 1], "hmb");
}

TEST_F(TablesTest, MobilityCurves) {
  // Each move more is worth less than the one before: the middle game gains 113 from 0 to 1 move
  // but only 53 from 7 to 8. The curve crosses zero at 6 moves.
  const Lanes knight[9] = {{-480, -414}, {-367, -317}, {-275, -238}, {-196, -169}, {-125, -108},
                           {-60, -52},   {0, 0},       {56, 48},     {109, 94}};
  for (int m = 0; m < 9; m++) EXPECT_EQ(lanesOf(knightMobility[m]), knight[m]) << m;
  EXPECT_EQ(lanesOf(rookMobility[0]), (Lanes{-274, -549}));
  EXPECT_EQ(lanesOf(rookMobility[14]), (Lanes{127, 253}));
  EXPECT_EQ(lanesOf(queenMobility[27]), (Lanes{198, 287}));
  // The pivots of the other pieces: the count of moves that scores nothing is 7 for bishops, 8 for
  // rooks and 14 for queens.
  EXPECT_EQ(bishopMobility[7], 0u);
  EXPECT_EQ(rookMobility[8], 0u);
  EXPECT_EQ(queenMobility[14], 0u);

  // A negative weight mirrors the curve and keeps the pivot at 0.
  ScorePair saved[16];
  // The old curve must be copied before the rebuild overwrites it. All 16 entries are compared,
  // also those beyond the 8 moves a knight can have. Exact negation also requires rounding that
  // treats both signs alike.
  for (int m = 0; m < 16; m++) saved[m] = knightMobility[m];
  evalParams[P_NMOB] = negPair(evalParams[P_NMOB]);
  rebuildEvalTables();
  for (int m = 0; m < 16; m++) EXPECT_EQ(knightMobility[m], negPair(saved[m])) << m;
}

TEST_F(TablesTest, KingTablesShelterStormAndTempo) {
  EXPECT_EQ(lanesOf(kingAttack[0]), (Lanes{0, 0}));
  EXPECT_EQ(lanesOf(kingAttack[3]), (Lanes{5, 0}));
  // Entries 41 and 95 are equal because the curve is flat by then; a larger attack count adds
  // nothing more.
  EXPECT_EQ(lanesOf(kingAttack[41]), (Lanes{7605, 0}));
  EXPECT_EQ(lanesOf(kingAttack[95]), (Lanes{7605, 0}));

  // Indexed by a king's distance to the promotion square, so nearer is worth more. With a pawn on
  // a7, kings at distances 7 and 4 score 0 - 90 = -90.
  const int proximity[8] = {390, 270, 180, 120, 90, 60, 30, 0};
  // Shelter and storm are indexed by the pawn's rank counted from 0: 270 is for a pawn on the
  // second rank, 450 for a storming pawn on the sixth.
  const int shelterMg[8] = {0, 270, 220, 100, 50, 0, 0, 0};
  const int stormMg[8] = {60, 0, 0, 60, 130, 450, 0, 0};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(lanesOf(kingPasserDistance[i]), (Lanes{0, proximity[i]})) << i;
    EXPECT_EQ(lanesOf(shelter[i]), (Lanes{shelterMg[i], 0})) << i;
    EXPECT_EQ(lanesOf(storm[i]), (Lanes{stormMg[i], 0})) << i;
  }

  // A straight line between the two lanes of hmb, 20 at phase 0 and 90 at phase 24, rounded to
  // nearest with halves up: phase 6 gives 20 + 70 x 6 / 24 = 37.5, stored as 38. Phases above 24
  // keep the value of 24.
  const int run[25] = {20, 23, 26, 29, 32, 35, 38, 40, 43, 46, 49, 52, 55,
                       58, 61, 64, 67, 70, 73, 75, 78, 81, 84, 87, 90};
  for (int p = 0; p < 64; p++) EXPECT_EQ(tempo[p], run[p < 24 ? p : 24]) << p;
}

TEST_F(TablesTest, CountTablesAndIslands) {
  // The index has one bit per file holding a pawn, and the penalty counts groups of adjacent files
  // less one. 0b10100101 has four groups and costs three; no pawns at all must give 0, not minus
  // one group.
  EXPECT_EQ(islandPenalty[0], 0u);
  EXPECT_EQ(islandPenalty[255], 0u);
  EXPECT_EQ(islandPenalty[0b01010101], mulPair(evalParams[P_ISLANDS], 3));
  EXPECT_EQ(islandPenalty[0b10100101], mulPair(evalParams[P_ISLANDS], 3));
  EXPECT_EQ(islandPenalty[0b00011000], 0u);
  EXPECT_EQ(islandPenalty[0b10000001], mulPair(evalParams[P_ISLANDS], 1));

  // Knight and rook entries turn on five pawns: 25 x (0 - 5) = -125 and 25 x (8 - 5) = 75 for
  // knights, -25 x (8 - 5) = -75 for rooks. The tables below them are plain multiples of the
  // count.
  EXPECT_EQ(lanesOf(knightPawns[0]), (Lanes{-125, -125}));
  EXPECT_EQ(lanesOf(knightPawns[8]), (Lanes{75, 75}));
  EXPECT_EQ(lanesOf(rookPawns[8]), (Lanes{-75, -75}));
  EXPECT_EQ(lanesOf(bishopSameColour[3]), (Lanes{-60, -60}));
  EXPECT_EQ(lanesOf(bishopOtherColour[3]), (Lanes{60, 60}));
  EXPECT_EQ(lanesOf(doubledPenalty[2]), (Lanes{-100, -160}));
  EXPECT_EQ(lanesOf(pawnThreat[17]), (Lanes{72 * 17, 120 * 17}));
  EXPECT_EQ(lanesOf(pawnControl[16]), (Lanes{160, 160}));
}

TEST_F(TablesTest, PassedPawnTables) {
  // By rank from the pawn's own side. The second and third ranks share the base value; after that
  // the steps grow by one increment each time: 14 + 100 x (1 + 2 + 3 + 4) = 1014 on the seventh.
  const Lanes base[8] = {{0, 0},     {14, 23},   {14, 23},   {114, 183},
                         {314, 503}, {614, 983}, {1014, 1623}, {0, 0}};
  for (int sq = 0; sq < 64; sq++) {
    int r = sq >> 3;
    EXPECT_EQ(lanesOf(passedBase[WHITE][sq]), base[r]) << sq;
    EXPECT_EQ(lanesOf(passedBase[BLACK][sq]), base[7 - r]) << sq;
  }
  const int a7 = 48, a2 = 8;
  // Shares of the base {1014, 1623}, cut toward zero: 0.4 gives 405.6 and 649.2, -0.1 gives -101.4
  // and -162.3, 3/4 gives 760.5 and 1217.25.
  EXPECT_EQ(lanesOf(passedFree[WHITE][a7]), (Lanes{405, 649}));
  EXPECT_EQ(lanesOf(passedBlocked[WHITE][a7]), (Lanes{-101, -162}));
  EXPECT_EQ(lanesOf(candidateBonus[WHITE][a7]), (Lanes{760, 1217}));
  EXPECT_EQ(lanesOf(passedBlocked[BLACK][a2]), (Lanes{-101, -162}));
  // Truncation toward zero on the second rank: 0.4 x 23 = 9.2, -0.1 x 23 = -2.3, 3/4 x 23.
  EXPECT_EQ(lanesOf(passedFree[WHITE][8]), (Lanes{5, 9}));
  EXPECT_EQ(lanesOf(passedBlocked[WHITE][8]), (Lanes{-1, -2}));
  EXPECT_EQ(lanesOf(candidateBonus[WHITE][8]), (Lanes{10, 17}));
}

TEST_F(TablesTest, PieceSquareAndPieceValues) {
  struct Case {
    int colour, type, square;
    Lanes value;
  };
  // Entries already include the material weight: the a2 pawn's 720 is pval's 850 less 130 for its
  // square. Black entries are stored negated, so adding up both sides gives white minus black.
  const Case cases[] = {
      {WHITE, PAWN, 12, {930, 1110}},    {WHITE, PAWN, 28, {990, 1140}},
      {WHITE, PAWN, 27, {990, 1140}},    {WHITE, PAWN, 8, {720, 1170}},
      {WHITE, KNIGHT, 6, {3040, 3756}},  {WHITE, KNIGHT, 1, {3040, 3756}},
      {WHITE, KNIGHT, 36, {3550, 3960}}, {WHITE, BISHOP, 5, {3288, 3858}},
      {WHITE, ROOK, 0, {4836, 6400}},    {WHITE, QUEEN, 3, {10016, 12016}},
      {WHITE, KING, 4, {-636, -768}},    {WHITE, KING, 6, {-24, -960}},
      {BLACK, KING, 62, {24, 960}},      {BLACK, PAWN, 52, {-930, -1110}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lanesOf(pieceSquare[c.colour][c.type][c.square]), c.value)
        << c.colour << " " << c.type << " " << c.square;

  for (int t = 0; t < 8; t++)
    for (int sq = 0; sq < 64; sq++) {
      // sq ^ 56 flips the rank and keeps the file, so e2 (12) pairs with e7 (52).
      ASSERT_EQ(pieceSquare[BLACK][t][sq ^ 56], negPair(pieceSquare[WHITE][t][sq])) << t << " " << sq;
      if (t == 0 || t == 7) {
        ASSERT_EQ(pieceSquare[WHITE][t][sq], 0u);
      }
      // Every shape is left-right symmetric.
      ASSERT_EQ(pieceSquare[WHITE][t][sq], pieceSquare[WHITE][t][sq ^ 7]) << t << " " << sq;
    }

  // The larger lane of the material weight divided by ten: a pawn of {850, 1150} counts 115. Kings
  // count 0.
  const int values[7] = {0, 115, 390, 390, 640, 1210, 0};
  for (int t = 0; t < 7; t++) EXPECT_EQ(pieceValue[t], values[t]) << t;
  // Now the middle-game lane is the larger one, so the rook's value must move from 640 to 700.
  evalParams[P_RVAL] = pair(7000, 6400);
  rebuildEvalTables();
  EXPECT_EQ(pieceValue[ROOK], 700);
}

// Catches constants that enter a table without passing through a weight, and entries that a
// rebuild leaves over from the previous weights.
TEST_F(TablesTest, AllWeightsZeroGiveZeroTables) {
  for (ScorePair& w : evalParams) w = 0;
  rebuildEvalTables();
  auto allZero = [](const ScorePair* t, int n) {
    for (int i = 0; i < n; i++)
      if (t[i] != 0) return false;
    return true;
  };
  EXPECT_TRUE(allZero(&pieceSquare[0][0][0], 2 * 8 * 64));
  EXPECT_TRUE(allZero(islandPenalty, 256));
  EXPECT_TRUE(allZero(knightMobility, 16));
  EXPECT_TRUE(allZero(queenMobility, 32));
  EXPECT_TRUE(allZero(kingAttack, KING_ATTACK_SIZE));
  EXPECT_TRUE(allZero(&passedBase[0][0], 128));
  EXPECT_TRUE(allZero(&candidateBonus[0][0], 128));
  EXPECT_TRUE(allZero(knightPawns, COUNT_TABLE_SIZE));
  EXPECT_TRUE(allZero(shelter, 8));
  for (int i = 0; i < 64; i++) EXPECT_EQ(tempo[i], 0);
  for (int t = 0; t < 7; t++) EXPECT_EQ(pieceValue[t], 0);
}

// Weights at the edge of the 31-bit lanes wrap instead of overflowing.
TEST_F(TablesTest, ExtremeWeightsWrapInTheirLanes) {
  // The two ends of a lane's range, -2^30 and 2^30 - 1, so nearly every multiple or sum leaves the
  // range. An overflow must also not carry into the other lane.
  for (ScorePair& w : evalParams) w = pair(-1073741824, 1073741823);
  rebuildEvalTables();
  // a2: -13 x ptabm + pval = 12 x 2^30 in the middle game, 3 x (2^30 - 1) in the end game,
  // both taken modulo 2^31.
  EXPECT_EQ(lanesOf(pieceSquare[WHITE][PAWN][8]), (Lanes{0, 1073741821}));
  // Twice pdoubled: -2^31 keeps no bit in the middle game; 2^31 - 2 in the end game reads
  // back as -2.
  EXPECT_EQ(lanesOf(doubledPenalty[2]), (Lanes{0, -2}));
}

// A plain TEST, since these masks depend on no weight. In 0x28 bits 3 and 5 are the d and f files;
// the two zero low bytes for e2 are ranks 1 and 2, as the span starts one rank ahead.
TEST(AdjacentFrontSpan, NeighbourFilesAhead) {
  EXPECT_EQ(adjacentFrontSpan[WHITE][12], 0x2828282828280000ULL);  // e2: d3-d8, f3-f8
  EXPECT_EQ(adjacentFrontSpan[BLACK][52], 0x0000282828282828ULL);  // e7: d6-d1, f6-f1
  // On the edge the missing neighbour must drop out instead of wrapping round to the h-file.
  EXPECT_EQ(adjacentFrontSpan[WHITE][8], 0x0202020202020000ULL);   // a2: b-file only
  EXPECT_EQ(adjacentFrontSpan[WHITE][60], 0u);                     // last rank
  EXPECT_EQ(adjacentFrontSpan[BLACK][3], 0u);
}

}  // namespace
