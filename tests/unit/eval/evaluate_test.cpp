// The evaluation of whole positions: worked results, the terms that are easy to get wrong,
// the caches, the endgame scaling and the colour symmetry over random games.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "movegen/movegen.h"
#include "tests/unit/eval/eval_fixture.h"

namespace {

using EvaluateTest = EvalTest;

int eval(const char* fen) { return evaluate(evalPosition(fen)); }

EvalBreakdown breakdown(const char* fen) {
  EvalBreakdown bd;
  evaluateBreakdown(evalPosition(fen), bd);
  return bd;
}

// Plays a random legal move of pos into child (seed is a linear congruential generator's
// state); false when pos has no legal move.
bool randomMove(const Position& pos, Position& child, std::uint32_t& seed) {
  Move moves[256], legal[256];
  int n = genAllMoves(pos, moves), count = 0;
  for (int i = 0; i < n; i++) {
    Position c;
    if (make(pos, c, moves[i]) && !kingInCheck(c, sideToMove(pos))) legal[count++] = moves[i];
  }
  if (count == 0) return false;
  seed = seed * 1664525u + 1013904223u;
  make(pos, child, legal[seed % count]);
  return true;
}

TEST_F(EvaluateTest, WorkedResults) {
  struct Case {
    const char* what;
    const char* fen;
    int score;
  };
  const Case cases[] = {
      {"start, white to move", "", 9},
      {"start, black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 9},
      {"bare kings e1 e8", "4k3/8/8/8/8/8/8/4K3 w - -", 2},
      {"bare kings e1 e8, black", "4k3/8/8/8/8/8/8/4K3 b - -", 2},
      // psq (612, -192) at phase 0: -4608 x 0.1 = -460, / 24 = -19, then +-20 tempo.
      {"bare kings g1 e8", "4k3/8/8/8/8/8/8/6K1 w - -", 0},
      {"bare kings g1 e8, black", "4k3/8/8/8/8/8/8/6K1 b - -", 4},
      {"KPK won, sixth rank", "8/3K3k/3P4/8/8/8/8/8 w - -", 420},
      {"KPK won, black to move", "8/3K3k/3P4/8/8/8/8/8 b - -", -420},
      {"KPK 404", "4k3/8/4K3/4P3/8/8/8/8 w - -", 404},
      {"KPK drawn", "8/4k3/8/4P3/4K3/8/8/8 b - -", -3},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.fen), c.score) << c.what;
}

// The terms varn-tool shows must account for the score: the per-colour terms, the material
// and piece-square sum and the pawn structure add up to the blended lanes, and the result
// follows from the scaled sum and the side-to-move bonus. Hand-made positions (more units
// than a game allows, no kings, a pawn on its last rank) go the same way; the sanitizer
// builds check that none of them reads outside a table.
TEST_F(EvaluateTest, BreakdownAddsUpToTheScore) {
  const char* fens[] = {
      "",
      "r1bqk2r/pp3ppp/2n1p3/3pP3/1b1P4/2N5/PP3PPP/R1BQKB1R w KQkq -",
      "r4rk1/1bq1bppp/p2p1n2/1p2p3/3NP3/1BN1B3/PPP1QPPP/2KR3R b - -",
      "2kr3r/ppp2ppp/2n5/8/8/2B2N2/PPP2PPP/2KR1B1R w - -",  // one bishop pair
      "8/3K3k/3P4/8/8/8/8/6N1 w - -",
      "PPPPPPPP/PPPPPPPP/PPPPPPPP/pppppppp/pppppppp/pppppppp/PPPPPPPP/pppppppp w - -",
      "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/3k4/8/qqqqqqqq/qqqqqqqq/qqqKqqqq b - -",
      "nnnnnnnn/nnnnnnnn/nnnnnnnn/nnnnnnnn/NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNNNNNK b - -",
      "kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w - -",
      "P7/8/8/8/8/8/8/k6K w - -",  // a pawn on its last rank is not sent to the table
      "8/8/8/8/8/8/8/8 w - -",
  };
  for (const char* fen : fens) {
    Position pos = evalPosition(fen);
    EvalBreakdown bd;
    evaluateBreakdown(pos, bd);
    ASSERT_FALSE(bd.kpk) << fen;
    ScorePair sum = addPair(bd.psq, bd.pawnStructure);
    for (int t = 0; t < TERM_COUNT; t++) sum = addPair(sum, subPair(bd.term[t][WHITE], bd.term[t][BLACK]));
    EXPECT_EQ(lanesOf(sum), (Lanes{bd.mg, bd.eg})) << fen;
    EXPECT_EQ(bd.phase, std::min(pos.phase, 24)) << fen;
    EXPECT_EQ(bd.blended, int(std::uint32_t(bd.mg) * std::uint32_t(bd.phase) +
                              std::uint32_t(bd.eg) * std::uint32_t(24 - bd.phase))) << fen;
    EXPECT_EQ(bd.rounded, int(std::lround(bd.scaled / 24.0))) << fen;
    const int v = sideToMove(pos) == WHITE ? bd.rounded + bd.tempoBonus : bd.tempoBonus - bd.rounded;
    EXPECT_EQ(bd.result, int(std::lround(v / 10.0))) << fen;
    EXPECT_EQ(evaluate(pos), bd.result) << fen;
  }
  // King and pawn against king comes from the table alone, also in a hand-made position
  // without kings; with a knight beside them (above) the ordinary evaluation runs.
  const struct {
    const char* fen;
    int score;
  } table[] = {{"8/3K3k/3P4/8/8/8/8/8 w - -", 420}, {"8/3K3k/3P4/8/8/8/8/8 b - -", -420}};
  for (const auto& c : table) {
    EvalBreakdown bd;
    EXPECT_EQ(evaluateBreakdown(evalPosition(c.fen), bd), c.score) << c.fen;
    EXPECT_TRUE(bd.kpk) << c.fen;
  }
  EvalBreakdown bd;
  evaluateBreakdown(evalPosition("8/8/8/3P4/8/8/8/8 w - -"), bd);
  EXPECT_TRUE(bd.kpk);
}

// The evaluation's running sums clear the lanes' carries otherwise than addPair does (the
// 64-bit program leaves the middle-game lane's carry in bit 63 until the end); with random
// weights the lanes wrap at nearly every addition. Over random games, under the default and
// three random weight sets, the terms of the breakdown must add up to the blended lanes, and
// evaluate must give the breakdown's result.
TEST_F(EvaluateTest, BreakdownAddsUpOverRandomGames) {
  static Position line[120];
  std::uint32_t seed = 77;
  for (int set = 0; set < 4; set++) {
    restoreDefaultWeights();
    if (set > 0) {
      for (ScorePair& w : evalParams) {
        seed = seed * 1664525u + 1013904223u;
        const int mg = int(seed);
        seed = seed * 1664525u + 1013904223u;
        w = makePair(mg, int(seed));
      }
      rebuildEvalTables();
    }
    for (int game = 0; game < 12; game++) {
      line[0] = evalPosition("");
      for (int ply = 0; ply + 1 < 120; ply++) {
        const Position& pos = line[ply];
        char fen[100];
        writeFen(pos, fen);
        EvalBreakdown bd;
        evaluateBreakdown(pos, bd);
        if (!bd.kpk) {
          ScorePair sum = addPair(bd.psq, bd.pawnStructure);
          for (int t = 0; t < TERM_COUNT; t++) sum = addPair(sum, subPair(bd.term[t][WHITE], bd.term[t][BLACK]));
          ASSERT_EQ(lanesOf(sum), (Lanes{bd.mg, bd.eg})) << "weights " << set << ": " << fen;
        }
        ASSERT_EQ(evaluate(pos), bd.result) << "weights " << set << ": " << fen;
        if (!randomMove(pos, line[ply + 1], seed)) break;
      }
    }
  }
}

TEST_F(EvaluateTest, PieceTerms) {
  struct Case {
    const char* what;
    const char* fen;
    Lanes whitePieces;
  };
  // rookPawns for one own pawn is (100, 100); ropen (180, 180), rhalf (50, 70),
  // rpair (-125, -175), qpair (-80, -120).
  const Case cases[] = {
      {"own pawn in front", "4k3/8/8/8/8/8/P7/R3K3 w - -", {100, 100}},
      {"own pawn behind", "4k3/8/8/8/R7/8/P7/4K3 w - -", {100, 100}},
      {"enemy pawn only", "4k3/p7/8/8/8/8/7P/R3K3 w - -", {150, 170}},
      {"open file", "4k3/7p/8/8/8/8/7P/R3K3 w - -", {280, 280}},
      {"two rooks", "4k3/7p/8/8/8/8/7P/RR2K3 w - -", {435, 385}},
      {"queen and rook", "4k3/7p/8/8/8/8/7P/R2QK3 w - -", {200, 160}},
  };
  for (const Case& c : cases) EXPECT_EQ(lanesOf(breakdown(c.fen).term[TERM_PIECES][WHITE]), c.whitePieces) << c.what;
}

// One small position per term, with only that term's weights switched on, so the value
// read from the breakdown is the term alone, worked out by hand from the default weights.
Lanes whiteMobility(const EvalBreakdown& bd) { return lanesOf(bd.term[TERM_MOBILITY][WHITE]); }
Lanes whitePieces(const EvalBreakdown& bd) { return lanesOf(bd.term[TERM_PIECES][WHITE]); }
Lanes whitePawnsVsPieces(const EvalBreakdown& bd) { return lanesOf(bd.term[TERM_PAWNS_VS_PIECES][WHITE]); }
Lanes pawnStructure(const EvalBreakdown& bd) { return lanesOf(bd.pawnStructure); }
Lanes blendedThenScaled(const EvalBreakdown& bd) { return {bd.blended, bd.scaled}; }
Lanes tempoThenResult(const EvalBreakdown& bd) { return {bd.tempoBonus, bd.result}; }

TEST_F(EvaluateTest, SingleTerms) {
  struct Case {
    const char* what;
    std::initializer_list<EvalParam> weights;
    Lanes (*read)(const EvalBreakdown&);
    const char* fen;
    Lanes want;
  };
  const Case cases[] = {
      // Knight d4: b3, f3, the own king's e2 and the guarded black knight's c6 count; the
      // own pawn's c2, the pawn-guarded b5 and f5 and the guarded black pawn's e6 do not.
      // knightMobility[4].
      {"mobility mask", {P_NMOB}, whiteMobility, "7k/1p1p4/p1n1p3/8/3N4/8/2P1K3/8 w - -", {-125, -108}},
      // e4 attacks a pawn and the king, b4 a knight: 3 x pthreat.
      {"pawn threats on every unit", {P_PTHREAT}, whitePawnsVsPieces, "8/8/8/2np1k2/1P2P3/8/8/7K b - -",
       {216, 360}},
      // c7 can come to attack d4 but never a3: one outpost.
      {"rooks on outposts", {P_OUTPOST}, whitePawnsVsPieces, "4k3/2p5/8/8/3R4/R7/8/6K1 w - -", {30, 30}},
      // Black pawns above a white pawn, the white king and a black knight: 3 x pmob.
      {"pawns blocked by any unit", {P_PMOB}, whitePawnsVsPieces, "2k5/8/7p/p3p2n/P3K3/8/8/8 w - -",
       {108, 345}},
      {"one bishop", {P_BPAIR}, whitePawnsVsPieces, "4k3/8/8/8/8/8/8/2B1K3 w - -", {0, 0}},
      {"bishop pair", {P_BPAIR}, whitePawnsVsPieces, "4k3/8/8/8/8/8/8/2B1KB2 w - -", {300, 450}},
      {"three bishops", {P_BPAIR}, whitePawnsVsPieces, "4k3/8/8/8/8/8/8/1BB1KB2 w - -", {300, 450}},
      // Light f1 bishop, own pawns e2 and g2 light, f2 dark: -2 x bwp + 1 x bwp.
      {"bishop and pawn colours", {P_BWP}, whitePieces, "4k3/8/8/8/8/8/4PPP1/5BK1 w - -", {-20, -20}},
      // e3 and d4 attack d4, f4, c5 and e5; d4 holds an own pawn and still counts.
      {"pawn control of own pawns", {P_PREDUNDANT}, pawnStructure, "4k3/8/8/8/3P4/4P3/8/4K3 w - -",
       {40, 40}},
      // Four pawns of material, phase 4: 3400 x 4 + 4600 x 20, then x 0.9 for the side ahead
      // with four pawns.
      {"four pawns ahead", {P_PVAL}, blendedThenScaled, "4k2r/8/8/8/8/8/PPPP4/R3K3 w - -",
       {105600, 95040}},
      // Eleven queens, phase 66: the bonus of phase 24, 90, rounded to 9.
      {"tempo past the phase cap", {P_HMB}, tempoThenResult, "4k3/8/8/8/8/QQQQQQQQ/QQQ5/4K3 w - -", {90, 9}},
  };
  for (const Case& c : cases) {
    restoreDefaultWeights();
    onlyWeights(c.weights);
    EXPECT_EQ(c.read(breakdown(c.fen)), c.want) << c.what;
  }
}

TEST_F(EvaluateTest, KingAttackSums) {
  // A queen reaching the zone along a file and a diagonal counts once.
  EXPECT_EQ(breakdown("4k3/8/8/3Q4/8/8/8/4K3 w - -").kingAttackSum[WHITE], 5);
  EXPECT_EQ(breakdown("4k3/8/8/8/8/8/8/4K3 w - -").kingAttackSum[WHITE], 0);
  // Knight 9 + bishop 4 + rook 6.
  EXPECT_EQ(breakdown("4k3/8/5N2/8/1B6/8/8/3RK3 w - -").kingAttackSum[WHITE], 19);
  // Many promoted knights stop at the flat end of the curve.
  EvalBreakdown bd = breakdown("4k3/NNNNNNNN/NNNNNNNN/NNNNNNNN/8/8/8/4K3 w - -");
  EXPECT_EQ(bd.kingAttackSum[WHITE], 95);
  EXPECT_EQ(lanesOf(bd.term[TERM_KING_ATTACK][WHITE]), (Lanes{7605, 0}));
}

TEST_F(EvaluateTest, PassedPawnSafetyUsesItsOwnSide) {
  struct Case {
    const char* fen;
    Lanes passed;
  };
  // e6: passedBlocked (-61, -98), passedFree (245, 393). The rook keeps it out of the
  // king-and-pawn table.
  const Case cases[] = {
      {"3k4/8/4P3/8/8/8/8/R3K3 b - -", {-61, -98}},  // e7 is the black king's
      {"3k4/8/4P3/8/8/8/8/R3K3 w - -", {-61, -98}},
      {"3k4/8/4PK2/8/8/8/8/R7 b - -", {245, 393}},   // defended by the white king
      {"3k4/8/4PK2/8/8/8/8/R7 w - -", {245, 393}},
      {"3k4/4n3/4P3/8/8/8/8/R3K3 w - -", {-61, -98}},  // stop square occupied
  };
  for (const Case& c : cases) EXPECT_EQ(lanesOf(breakdown(c.fen).term[TERM_PASSED][WHITE]), c.passed) << c.fen;
}

TEST_F(EvaluateTest, Caches) {
  Position pos = evalPosition("r1bqk2r/pp3ppp/2n1p3/3pP3/1b1P4/2N5/PP3PPP/R1BQKB1R w KQkq -");
  std::uint64_t probes = etableProbes, hits = etableHits;
  int first = evaluate(pos);
  EXPECT_EQ(etableProbes, probes + 1);
  EXPECT_EQ(etableHits, hits);
  EXPECT_EQ(evaluate(pos), first);  // answered by the evalCache
  EXPECT_EQ(etableProbes, probes + 1);

  // Same pawns and kings, another knight square: an Etable hit.
  evaluate(evalPosition("r1bqk2r/pp3ppp/2n1p3/3pP3/1b1P4/8/PP2NPPP/R1BQKB1R w KQkq -"));
  EXPECT_EQ(etableProbes, probes + 2);
  EXPECT_EQ(etableHits, hits + 1);

  // A rebuild (as after a personality load) empties both caches.
  rebuildEvalTables();
  EXPECT_EQ(evaluate(pos), first);
  EXPECT_EQ(etableProbes, probes + 3);
  EXPECT_EQ(etableHits, hits + 1);

  // King and pawn against king: the structure goes to the Etable, the score nowhere.
  Position kpk = evalPosition("8/3K3k/3P4/8/8/8/8/8 w - -");
  evaluate(kpk);
  EXPECT_NE(evalCache[kpk.key & (EVAL_CACHE_SIZE - 1)].key, kpk.key);
  evaluate(kpk);
  EXPECT_EQ(etableProbes, probes + 5);
  EXPECT_EQ(etableHits, hits + 2);
}

TEST(EndgameScale, Factors) {
  const Bitboard c1 = squareBit(2), b1 = squareBit(1), a2 = squareBit(8), f8 = squareBit(61);
  const Bitboard pawns3 = 0x700, pawns5 = 0x1f00, pawn1 = 0x100;
  struct Case {
    const char* what;
    int s, mW, mB;
    Bitboard wp, bp, wb, bb;
    int phase, result;
  };
  const Case cases[] = {
      {"bare kings", 1000, 0, 0, 0, 0, 0, 0, 0, 100},
      {"truncated toward zero", -7, 0, 0, 0, 0, 0, 0, 0, 0},
      {"knight against nothing", 1000, 24, 0, 0, 0, 0, 0, 0, 100},
      {"rook against knight", 1000, 40, 24, 0, 0, 0, 0, 2, 100},
      {"queen against nothing", 1000, 72, 0, 0, 0, 0, 0, 6, 400},
      {"rook and pawn against rook", 1000, 40, 40, pawn1, 0, 0, 0, 4, 550},
      {"black ahead, counts black pawns", -1000, 40, 40, pawns5, pawn1, 0, 0, 4, -550},
      {"pawn ending, five pawns", 1000, 0, 0, pawns5, 0, 0, 0, 0, 1300},
      {"pawn ending, three pawns", 1000, 0, 0, pawns3, 0, 0, 0, 0, 1300},
      {"opposite bishops alone", 1000, 28, 28, pawns3, 0, c1, f8 >> 1, 2, 400},
      {"bishops both light, with rooks", 1000, 68, 68, pawns5, 0, b1, a2 << 48, 6, 1000},
      {"opposite bishops with rooks, phase 6", 1000, 68, 68, pawns5, 0, c1, b1 << 56, 6, 900},
      {"opposite bishops with rooks, phase 14", 1000, 68, 68, pawns5, 0, c1, b1 << 56, 14, 1000},
      {"both bishops dark", 1000, 68, 68, pawns5, 0, c1, squareBit(58) << 1, 6, 900},
      {"five pawns ahead, pieces", 1000, 40, 24, pawns5, 0, 0, 0, 2, 1000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(endgameScale(c.s, c.mW, c.mB, c.wp, c.bp, c.wb, c.bb, c.phase), c.result) << c.what;
}

// Plays random legal moves and compares every position with its colour mirror. Two things
// break the symmetry by design: odd bishop counts on both sides (the opposite-bishop test
// looks at light squares, which the mirror turns dark), and the exchange evaluation of a
// passed pawn's step, which tries the lowest-square slider first (two rooks on the file
// behind the stop square can capture in one orientation and block each other in the other).
// Every other term must mirror exactly, and the score whenever the passer terms do.
TEST_F(EvaluateTest, ColourMirrorScoresTheSame) {
  static Position line[200];
  std::uint32_t seed = 2024;
  int compared = 0, passerAsymmetry = 0;
  for (int game = 0; game < 150; game++) {
    readFen(line[0], "");
    line[0].psq = computePsq(line[0]);
    line[0].phase = computePhase(line[0]);
    for (int ply = 0; ply + 1 < 200; ply++) {
      Position& pos = line[ply];
      char fen[100];
      writeFen(pos, fen);
      ASSERT_EQ(pos.psq, computePsq(pos)) << fen;
      ASSERT_EQ(pos.phase, computePhase(pos)) << fen;
      bool oddBishops = (popCount(pos.pieces[WHITE][BISHOP]) & 1) && (popCount(pos.pieces[BLACK][BISHOP]) & 1);
      if (!oddBishops) {
        Position mirror = colourMirror(pos);
        EvalBreakdown a, b;
        evaluateBreakdown(pos, a);
        evaluateBreakdown(mirror, b);
        for (int t = 0; t < TERM_COUNT; t++)
          for (int c = 0; c < 2; c++)
            if (t != TERM_PASSED) {
              ASSERT_EQ(a.term[t][c], b.term[t][c ^ 1]) << "term " << t << " " << fen;
            }
        ASSERT_EQ(a.pawnStructure, negPair(b.pawnStructure)) << fen;
        ASSERT_EQ(a.psq, negPair(b.psq)) << fen;
        if (a.term[TERM_PASSED][WHITE] == b.term[TERM_PASSED][BLACK] &&
            a.term[TERM_PASSED][BLACK] == b.term[TERM_PASSED][WHITE]) {
          ASSERT_EQ(evaluate(pos), evaluate(mirror)) << fen;
          compared++;
        } else {
          passerAsymmetry++;
        }
      }
      if (!randomMove(pos, line[ply + 1], seed)) break;
    }
  }
  EXPECT_GT(compared, 5000);
  RecordProperty("passerAsymmetry", passerAsymmetry);
  EXPECT_LT(passerAsymmetry, compared / 50);
}

}  // namespace
