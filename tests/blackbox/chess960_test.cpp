// Chess960 through the real programs: the UCI_Chess960 option, castling fields in both
// notations, castling moves king-takes-rook in the "moves" list and in "bestmove", and
// standard chess with the option on and off.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

using bb::Engine;

class Chess960 : public bb::EngineTest {
 protected:
  // Sends the lines and returns every reply line up to "bestmove" or, without a "go", the
  // replies the lines gave.
  std::vector<std::string> replies(const std::vector<std::string>& lines) {
    Engine e(program());
    EXPECT_TRUE(e.started()) << e.error();
    bool searching = false;
    for (const std::string& line : lines) {
      e.send(line);
      searching |= line.rfind("go", 0) == 0;
    }
    std::vector<std::string> seen;
    if (searching)
      EXPECT_TRUE(e.waitFor("bestmove", nullptr, &seen, 60000));
    else
      seen = e.drainLines(500);
    e.send("quit");
    EXPECT_EQ(e.wait(), 0);
    std::vector<std::string> kept;  // the search's progress lines left out
    for (const std::string& s : seen)
      if (s.rfind("info depth", 0) != 0 && s.rfind("info nodes", 0) != 0) kept.push_back(s);
    return kept;
  }
  static std::string bestMoveOf(const std::vector<std::string>& lines) {
    for (const std::string& s : lines)
      if (s.rfind("bestmove ", 0) == 0) return s.substr(9, s.find(' ', 9) - 9);
    return "";
  }
};
VARN_BOTH_ENGINES(Chess960);

const std::string ON = "setoption name UCI_Chess960 value true";

TEST_P(Chess960, OptionIsDeclaredOffByDefault) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("uci");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.waitFor("uciok", nullptr, &lines));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "option name UCI_Chess960 type check default false"),
            lines.end());
  // Setting it prints nothing.
  e.send(ON);
  e.send("setoption name uci_chess960 value FALSE");
  EXPECT_EQ(e.drainLines(300), std::vector<std::string>{});
  e.send("quit");
  EXPECT_EQ(e.wait(), 0);
}

// Castling with the king on b1 and the rook on a1 mates; in both notations of the rights.
TEST_P(Chess960, CastlingMateInBothNotations) {
  for (const char* rights : {"A", "Q"}) {
    SCOPED_TRACE(rights);
    const std::string fen = std::string("2rkr3/2p1p3/8/8/8/8/PP6/RK6 w ") + rights + " - 0 1";
    EXPECT_EQ(bestMoveOf(replies({ON, "position fen " + fen, "go depth 3"})), "b1a1");
  }
  // With the option off the field names no right, and the king walks.
  EXPECT_NE(bestMoveOf(replies({"position fen 2rkr3/2p1p3/8/8/8/8/PP6/RK6 w A - 0 1", "go depth 3"})),
            "b1a1");
}

// A castling move in the "moves" list of a Chess960 start: the king and the rook swap
// squares, and the engine answers for black.
TEST_P(Chess960, CastlingInTheMoveListOfAChess960Start) {
  const std::string start = "position fen bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1";
  std::vector<std::string> r = replies({ON, start + " moves f1g1", "go depth 3"});
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0], "info string fen = bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRRKN b - -");
  const std::string best = bestMoveOf(r);
  ASSERT_EQ(best.size(), 4u) << best;
  EXPECT_TRUE(best[1] == '7' || best[1] == '8') << "not a black move: " << best;
  // Black castles the same way, written king-takes-rook as well.
  EXPECT_EQ(replies({ON, start + " moves f1g1 f8g8"}),
            std::vector<std::string>{"info string fen = bqnbrrkn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRRKN w - -"});
  // Without the option the move is not found, as ever.
  EXPECT_EQ(replies({start + " moves f1g1"}),
            (std::vector<std::string>{"info string move f1g1 not found, the moves from it on are ignored",
                                      "info string fen = bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w - -"}));
}

// Standard chess: castling reads and writes e1h1 with the option on, e1g1 with it off.
TEST_P(Chess960, StandardChessWithTheOptionOnAndOff) {
  const std::string opening = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
  const std::string castled =
      "info string fen = r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b - -";
  EXPECT_EQ(replies({ON, opening + "e1h1"}), std::vector<std::string>{castled});
  EXPECT_EQ(replies({opening + "e1g1"}), std::vector<std::string>{castled});
  EXPECT_EQ(replies({ON, opening + "e1g1"}).front(),
            "info string move e1g1 not found, the moves from it on are ignored");
  // The long castling mates: its text follows the option.
  const std::string mate = "position fen 8/8/8/8/8/8/R7/R3K2k w Q - 0 1";
  EXPECT_EQ(bestMoveOf(replies({ON, mate, "go depth 3"})), "e1a1");
  EXPECT_EQ(bestMoveOf(replies({mate, "go depth 3"})), "e1c1");
}

}  // namespace
