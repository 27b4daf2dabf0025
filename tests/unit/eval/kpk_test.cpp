// King and pawn against king: the start-up table against a separately written solver, the
// probe's orientation and mirror, and kpkScore.
#include <cstring>
#include <vector>

#include "tests/unit/eval/eval_fixture.h"

namespace {

// A plain solver over coordinates in the board's own orientation: white has the pawn and
// it runs up the board. It shares nothing with the engine's bit-parallel analysis but the
// rules of the ending.
class PlainKpkSolver {
 public:
  PlainKpkSolver() : won_(64 * 64 * 64 * 2, 0) {
    for (bool changed = true; changed;) {
      changed = false;
      for (int p = 8; p < 56; p++)
        for (int wk = 0; wk < 64; wk++)
          for (int bk = 0; bk < 64; bk++)
            for (int wtm = 0; wtm < 2; wtm++) {
              if (!legal(wk, p, bk, wtm) || won(wk, p, bk, wtm)) continue;
              if (wtm ? whiteWins(wk, p, bk) : blackLoses(wk, p, bk)) {
                won_[index(wk, p, bk, wtm)] = 1;
                changed = true;
              }
            }
    }
  }

  static bool legal(int wk, int p, int bk, bool wtm) {
    if (wk == bk || wk == p || bk == p || near(wk, bk)) return false;
    return !(wtm && pawnAttacks(p, bk));
  }
  bool won(int wk, int p, int bk, bool wtm) const { return won_[index(wk, p, bk, wtm)] != 0; }

 private:
  static int index(int wk, int p, int bk, bool wtm) { return ((p * 64 + wk) * 64 + bk) * 2 + wtm; }
  static int file(int s) { return s % 8; }
  static int rank(int s) { return s / 8; }
  static bool near(int a, int b) {
    return std::abs(file(a) - file(b)) <= 1 && std::abs(rank(a) - rank(b)) <= 1;
  }
  static bool pawnAttacks(int p, int s) { return rank(s) == rank(p) + 1 && std::abs(file(s) - file(p)) == 1; }
  static std::vector<int> kingSteps(int k) {
    std::vector<int> out;
    for (int df = -1; df <= 1; df++)
      for (int dr = -1; dr <= 1; dr++) {
        int f = file(k) + df, r = rank(k) + dr;
        if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) out.push_back(r * 8 + f);
      }
    return out;
  }

  bool whiteWins(int wk, int p, int bk) const {
    if (rank(p) == 6) {
      int q = p + 8;
      if (q != wk && q != bk && (!near(bk, q) || near(wk, q))) return true;
    }
    for (int to : kingSteps(wk))
      if (to != p && !near(to, bk) && won(to, p, bk, false)) return true;
    if (rank(p) <= 5 && p + 8 != wk && p + 8 != bk) {
      if (won(wk, p + 8, bk, false)) return true;
      if (rank(p) == 1 && p + 16 != wk && p + 16 != bk && won(wk, p + 16, bk, false)) return true;
    }
    return false;
  }

  bool blackLoses(int wk, int p, int bk) const {
    int moves = 0;
    for (int to : kingSteps(bk)) {
      if (near(to, wk) || pawnAttacks(p, to)) continue;
      if (to == p) return false;  // takes the pawn
      moves++;
      if (!won(wk, p, to, true)) return false;
    }
    return moves > 0;  // stalemate draws
  }

  std::vector<std::uint8_t> won_;
};

int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// The table's orientation has the attacker's pawn running down: mirror the board.
bool probeWhite(int wk, int p, int bk, bool whiteToMove) { return kpkProbe(wk ^ 56, p ^ 56, bk ^ 56, !whiteToMove); }

TEST(Kpk, AgreesWithAPlainSolverOnEveryLegalPlacement) {
  PlainKpkSolver solver;
  int placements = 0, wins = 0;
  for (int p = 8; p < 56; p++)
    for (int wk = 0; wk < 64; wk++)
      for (int bk = 0; bk < 64; bk++)
        for (int wtm = 0; wtm < 2; wtm++) {
          if (!PlainKpkSolver::legal(wk, p, bk, wtm)) continue;
          placements++;
          bool expected = solver.won(wk, p, bk, wtm);
          wins += expected;
          ASSERT_EQ(probeWhite(wk, p, bk, wtm), expected) << "wk " << wk << " p " << p << " bk " << bk << " wtm " << wtm;
        }
  EXPECT_GT(placements, 300000);
  EXPECT_GT(wins, placements / 2);  // most placements with the pawn are won
}

TEST(Kpk, KnownPlacements) {
  struct Case {
    const char *wk, *p, *bk;
    bool whiteToMove, won;
  };
  const Case cases[] = {
      {"c5", "a5", "a8", true, false},   // rook pawn, defender in the corner in front of it
      {"c5", "a5", "a8", false, false},
      {"b6", "h4", "h8", true, false},   // the same on the h-file (mirrored files)
      {"e6", "e5", "e8", true, true},    // king on the sixth in front of its pawn
      {"e6", "e5", "e8", false, true},   // ... and with the opposition
      {"e4", "e5", "e7", false, false},  // king behind its pawn, defender in front
      {"a1", "e7", "h1", true, true},    // promotes unopposed
      {"a1", "e2", "e7", true, false},   // defender in front, attacker too far away
  };
  for (const Case& c : cases)
    EXPECT_EQ(probeWhite(sq(c.wk), sq(c.p), sq(c.bk), c.whiteToMove), c.won) << c.wk << " " << c.p << " " << c.bk;
}

// A position of two kings and one pawn, built by hand (kpkScore reads only the pieces and
// the side to move).
Position kpkPosition(const char* wk, const char* bk, const char* pawn, int pawnColour, int toMove) {
  Position pos{};
  pos.ctm = toMove;
  pos.pieces[WHITE][KING] = squareBit(sq(wk));
  pos.pieces[BLACK][KING] = squareBit(sq(bk));
  pos.pieces[pawnColour][PAWN] = squareBit(sq(pawn));
  for (int c = 0; c < 2; c++) pos.pieces[c][ALL] = pos.pieces[c][KING] | pos.pieces[c][PAWN];
  return pos;
}

TEST(Kpk, ScoreFromWhitesView) {
  struct Case {
    const char *wk, *bk, *pawn;
    int pawnColour, toMove, score;
  };
  const Case cases[] = {
      {"e6", "e8", "e5", WHITE, WHITE, 404},   // won: 340 + 16 x 4
      {"e4", "e7", "e5", WHITE, BLACK, 3},     // drawn
      {"d7", "h7", "d6", WHITE, WHITE, 420},   // sixth rank, won whoever moves
      {"d7", "h7", "d6", WHITE, BLACK, 420},
      // The colour-mirrored positions: negated, counted by 7 - rank.
      {"e1", "e3", "e4", BLACK, BLACK, -404},
      {"e2", "e5", "e4", BLACK, WHITE, -3},
      {"h2", "d2", "d3", BLACK, BLACK, -420},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kpkScore(kpkPosition(c.wk, c.bk, c.pawn, c.pawnColour, c.toMove)), c.score)
        << c.wk << " " << c.bk << " " << c.pawn;
}

TEST(Kpk, ProbeOutsideThePawnRanksIsADraw) {
  EXPECT_FALSE(kpkProbe(0, 2, 63, true));    // pawn on the first rank of the table
  EXPECT_FALSE(kpkProbe(0, 58, 63, false));  // pawn on the last
}

}  // namespace
