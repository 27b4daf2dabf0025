// Pawn structure and king shelter. Each case switches on the weights of one term only, so
// the score shows that term alone.
#include "tests/unit/eval/eval_fixture.h"

namespace {

using PawnsTest = EvalTest;

ScorePair structure(const char* fen) {
  Position pos = evalPosition(fen);
  const EtableEntry* entry;
  return pawnKingEval(pos, entry);
}

TEST_F(PawnsTest, SingleTerms) {
  struct Case {
    const char* what;
    std::initializer_list<EvalParam> weights;
    const char* fen;
    Lanes score;
  };
  const Case cases[] = {
      {"shelter f2 g2 h2, g2 twice", {P_KSDEFM}, "6k1/8/8/8/8/8/5PPP/6K1 w - -", {1080, 0}},
      {"shelter by absolute rank", {P_KSDEFM}, "6k1/8/8/8/8/6K1/5PPP/8 w - -", {1080, 0}},
      {"shelter of both start positions", {P_KSDEFM}, "", {0, 0}},
      {"storm against the black king", {P_KSATTM}, "6k1/8/6P1/8/8/8/8/K7 w - -", {450, 0}},
      {"shut in on g1", {P_LUFTP}, "6k1/8/8/8/8/8/5PPP/6K1 w - -", {-108, -180}},
      {"shut in on a1", {P_LUFTP}, "6k1/8/8/8/8/8/PP6/K7 w - -", {-108, -180}},
      {"a1 without b2", {P_LUFTP}, "6k1/8/8/8/8/8/P7/K7 w - -", {0, 0}},
      {"black shut in on h8", {P_LUFTP}, "7k/6pp/8/8/8/8/8/K7 w - -", {108, 180}},
      {"isolated, facing a pawn", {P_ISOH, P_ISOO}, "4k3/2pp4/8/8/8/8/3P4/4K3 w - -", {-35, -35}},
      {"isolated on an open file", {P_ISOH, P_ISOO}, "4k3/6pp/8/8/8/8/3P4/4K3 w - -", {-140, -170}},
      {"doubled", {P_PDOUBLED}, "4k3/8/8/8/8/4P3/4P3/4K3 w - -", {-50, -80}},
      {"rear pawn not passed", {P_PASSED, P_PPINC}, "4k3/8/8/8/8/4P3/4P3/4K3 w - -", {14, 23}},
      {"backward, stop blocked", {P_PBKWD, P_BLOCKEDOPEN}, "4k3/8/8/3PpP2/4P3/8/8/4K3 w - -", {-35, -45}},
      {"backward, open file", {P_PBKWD, P_BLOCKEDOPEN}, "4k3/8/8/3p4/5P2/4P3/8/4K3 w - -", {-95, -129}},
      {"backward, open file only", {P_BLOCKEDOPEN}, "4k3/8/8/3p4/5P2/4P3/8/4K3 w - -", {-60, -84}},
      {"four islands", {P_ISLANDS}, "4k3/8/8/8/8/8/P1P1P1P1/4K3 w - -", {-90, -180}},
      {"passer and candidate", {P_PASSED, P_PPINC}, "4k3/8/4p3/8/2PP4/8/8/4K3 w - -", {199, 320}},
      {"passed a7", {P_PASSED, P_PPINC}, "4k3/P7/8/8/8/8/8/4K3 w - -", {1014, 1623}},
      {"kings to a8: 7 and 4", {P_KPPDIST}, "4k3/P7/8/8/8/8/8/4K3 w - -", {0, -90}},
      {"pawn control", {P_PREDUNDANT}, "4k3/8/8/8/8/8/PP6/4K3 w - -", {30, 30}},
      {"defended and side by side", {P_DUOFENDED}, "4k3/8/8/8/8/2P5/PP6/4K3 w - -", {60, 0}},
      // 48 pawns and no kings: 40 doubled, past the nine entries a game can reach.
      {"counts past a game's range", {P_PDOUBLED}, "8/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/8 w - -",
       {-2000, -3200}},
  };
  for (const Case& c : cases) {
    restoreDefaultWeights();
    onlyWeights(c.weights);
    EXPECT_EQ(lanesOf(structure(c.fen)), c.score) << c.what;
  }
}

TEST_F(PawnsTest, NoPawnsAndTheStartPosition) {
  Position pos = evalPosition("4k3/8/8/8/8/8/8/R3K2R w - -");
  const EtableEntry* entry;
  EXPECT_EQ(pawnKingEval(pos, entry), 0u);
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 8; i++) EXPECT_EQ(entry->passers[c][i], 0);

  pos = evalPosition("");
  EXPECT_EQ(pawnKingEval(pos, entry), 0u);
  EXPECT_EQ(entry->passers[WHITE][0], 0);
  EXPECT_EQ(entry->passers[BLACK][0], 0);
}

TEST_F(PawnsTest, PasserListsHoldTheEnemyHalfOnly) {
  // White: a7 and c5 listed, d3 passed but at home; black: b2 and g4 listed.
  Position pos = evalPosition("4k3/P7/8/2P5/6p1/3P4/1p6/4K3 w - -");
  const EtableEntry* entry;
  pawnKingEval(pos, entry);
  EXPECT_EQ(entry->passers[WHITE][0], 34);  // c5
  EXPECT_EQ(entry->passers[WHITE][1], 48);  // a7
  EXPECT_EQ(entry->passers[WHITE][2], 0);
  EXPECT_EQ(entry->passers[BLACK][0], 9);   // b2
  EXPECT_EQ(entry->passers[BLACK][1], 30);  // g4
  EXPECT_EQ(entry->passers[BLACK][2], 0);
  EXPECT_EQ(entry->key, pos.pawnKingKey);

  // Pawns on their last ranks (a hand-made position) have no square in front of them: they
  // are not passers, so the evaluation never looks past the board for their stop square.
  pawnKingEval(evalPosition("P6P/8/8/8/8/8/8/p6p w - -"), entry);
  EXPECT_EQ(entry->passers[WHITE][0], 0);
  EXPECT_EQ(entry->passers[BLACK][0], 0);
}

TEST_F(PawnsTest, ColourMirrorNegatesTheScore) {
  const char* fens[] = {
      "r1bqk2r/pp3ppp/2n1p3/3pP3/1b1P4/2N5/PP3PPP/R1BQKB1R w - -",
      "6k1/5pp1/7p/8/1P6/P7/5PPP/6K1 w - -",
      "8/2p5/1pP5/pP1k4/P2P2p1/6P1/5K2/8 b - -",
  };
  for (const char* fen : fens) {
    Position pos = evalPosition(fen), mirror = colourMirror(pos);
    const EtableEntry* entry;
    ScorePair a = pawnKingEval(pos, entry);
    EXPECT_EQ(pawnKingEval(mirror, entry), negPair(a)) << fen;
  }
}

}  // namespace
