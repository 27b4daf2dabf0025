#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "movegen/movegen.h"
#include "tools/varn-tool/chess/chess.h"

namespace {

std::string fixture(const char* name) {
  std::ifstream in(std::string(VARN_TEST_DATA) + "/pgn/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The board and side to move after the game's moves.
std::string finalFen(const PgnGame& g, Position* last = nullptr) {
  Position cur = g.start;
  for (Move m : g.moves) {
    Position next;
    playLegalMove(cur, next, m);
    cur = next;
  }
  char text[100];
  writeFen(cur, text);
  if (last) *last = cur;
  return text;
}

Position fromFen(const char* fen) {
  Position pos;
  std::string error;
  EXPECT_TRUE(setUpFen(pos, fen, &error)) << error;
  return pos;
}

TEST(Pgn, ReadsTheShapesOfRealFilesAndSkipsTheBrokenGame) {
  const PgnText t = readPgn(fixture("shapes.pgn"));

  ASSERT_EQ(t.errors.size(), 1u);
  EXPECT_EQ(t.errors[0].game, 4);
  EXPECT_EQ(t.errors[0].line, 35);
  EXPECT_EQ(t.errors[0].message, "illegal move \"Ke3\"");

  ASSERT_EQ(t.games.size(), 7u);
  const int numbers[] = {1, 2, 3, 5, 6, 7, 8};
  for (int i = 0; i < 7; i++) EXPECT_EQ(t.games[i].number, numbers[i]);

  // Comments holding brackets and results, nested variations, NAGs, glyphs, castling with
  // zeros, a mate sign.
  const PgnGame& opera = t.games[0];
  EXPECT_EQ(opera.tags.size(), 8u);
  EXPECT_EQ(opera.tags[4].second, "Morphy, Paul");
  EXPECT_EQ(opera.moves.size(), 33u);
  EXPECT_EQ(opera.result, 1);
  Position mated;
  EXPECT_EQ(finalFen(opera, &mated), "1n1Rkb1r/p4ppp/4q3/4p1B1/4P3/8/PPP2PPP/2K5 b - -");
  EXPECT_TRUE(mated.incheck);

  // Move numbers glued to moves, an en-passant capture with its mark apart, a ';' comment,
  // castling with letters.
  const PgnGame& casual = t.games[1];
  EXPECT_EQ(casual.moves.size(), 20u);
  EXPECT_EQ(moveKind(casual.moves[4]), KIND_EP);
  EXPECT_EQ(moveKind(casual.moves[10]), KIND_CASTLE);
  EXPECT_EQ(casual.result, 0.5);

  // From a FEN tag: promotion with '=' (and a capture), without it, queen-side castling.
  const PgnGame& study = t.games[2];
  ASSERT_EQ(study.moves.size(), 12u);
  EXPECT_EQ(study.moves[0], makeMove(49, 56, KIND_PROMO_Q));
  EXPECT_EQ(study.moves[2], makeMove(4, 2, KIND_CASTLE));
  EXPECT_EQ(study.moves[3], makeMove(14, 6, KIND_PROMO_Q));
  EXPECT_EQ(finalFen(study), "8/8/8/3R4/2k5/5Q2/8/2K5 w - -");

  EXPECT_EQ(t.games[3].moves.size(), 24u);
  EXPECT_EQ(t.games[3].result, RESULT_UNKNOWN);  // "*"
  EXPECT_TRUE(t.games[4].tags.empty());
  EXPECT_EQ(t.games[4].result, 0.5);
  // No terminator before the next tags, or before the end of the text: the Result tag holds.
  EXPECT_EQ(t.games[5].moves.size(), 4u);
  EXPECT_EQ(t.games[5].result, 0);
  EXPECT_EQ(t.games[6].moves.size(), 2u);
  EXPECT_EQ(t.games[6].result, 0.5);
}

// Texts that break their game in every way the reader knows; the game after each still
// reads, and none ends the process (a FEN without a side letter would, given to readFen).
TEST(Pgn, ReportsEachBrokenGameAndGoesOn) {
  const struct {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"[FEN \"8/8/8/8/8/8/8/8 x - -\"]\n1. e4 *", 1, "FEN without a board and a side to move"},
      {"[FEN \"4k3/8/8/8/8/8/8/4KK2 w - -\"]\n*", 1, "FEN of an impossible position: not exactly one king a side"},
      {"[Event \"no end]\n1. e4 *", 1, "broken tag"},
      {"[Event]\n1. e4 *", 1, "broken tag"},
      {"1. e4 e5 2. -- Nc6 *", 1, "not a move \"--\""},
      {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 Nxd5 6. Nxf7 Kxf7\n7. Qf3+ Ke6 8. Nc3 O-O *", 2,
       "castling is not legal here \"O-O\""},
      {"1. e4 (1. d4 d5\n", 3, "variation not closed"},  // found at the next tag
      {"1. e4 e5 ) 2. Nf3 *", 1, "')' without its '('"},
      {"1. e4 e5 2. Qh5 \xc2\xbd-\xc2\xbd", 1, "not a move \"\xc2\xbd-\xc2\xbd\""},
  };
  for (const auto& c : cases) {
    const PgnText t = readPgn(std::string(c.text) + "\n[Event \"next\"]\n1. d4 d5 1-0\n");
    SCOPED_TRACE(c.text);
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_EQ(t.errors[0].game, 1);
    EXPECT_EQ(t.errors[0].line, c.line);
    EXPECT_EQ(t.errors[0].message, c.message);
    ASSERT_EQ(t.games.size(), 1u);
    EXPECT_EQ(t.games[0].number, 2);
    EXPECT_EQ(t.games[0].moves.size(), 2u);
  }
  // An unclosed comment runs to the end of the text.
  const PgnText open = readPgn("1. e4 {never closed\n[Event \"x\"]\n1. d4 *");
  EXPECT_TRUE(open.games.empty());
  ASSERT_EQ(open.errors.size(), 1u);
  EXPECT_EQ(open.errors[0].message, "comment not closed");
  EXPECT_TRUE(readPgn("").games.empty());
}

// What editors and other programs write around the moves: a byte-order mark before the
// first tag (or the first move), and NAGs glued to the move before them.
TEST(Pgn, ReadsAByteOrderMarkAndGluedNags) {
  const struct {
    const char* text;
    std::size_t moves;
  } cases[] = {
      {"\xEF\xBB\xBF[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n", 2},
      {"\xEF\xBB\xBF" "1. e4 e5 2. Nf3 *", 3},
      {"1. e4$1 e5$2 2. Nf3$14 Nc6 *", 4},
      {"1. e4!$1 e5?$2 (1... c5$3 2. Nf3) 2. d4$10$32 *", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PgnText t = readPgn(c.text);
    EXPECT_TRUE(t.errors.empty()) << t.errors[0].message;
    ASSERT_EQ(t.games.size(), 1u);
    EXPECT_EQ(t.games[0].number, 1);
    EXPECT_EQ(t.games[0].moves.size(), c.moves);
  }
  // Only at the very start is it a mark; elsewhere it is bytes no move is made of.
  EXPECT_EQ(readPgn("1. e4 \xEF\xBB\xBF e5 *").errors.size(), 1u);
}

TEST(Pgn, ResolvesSanAgainstTheLegalMoves) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // Knights on b1 and f3 both reach d2; rooks on a1 and a5 both reach a3; a pawn on e7 with
  // a rook to take on d8; black to move in the second.
  const char* twins = "3r2k1/4P3/8/R7/8/5N2/8/RN2K3 w - - 0 1";
  const char* pinned = "4k3/8/8/8/1b6/8/3N4/4K1N1 w - - 0 1";
  const struct {
    const char* fen;
    const char* san;
    Move move;  // 0: an error
    const char* error;
  } cases[] = {
      {start, "e4", makeMove(12, 28, KIND_DOUBLE), nullptr},
      {start, "Nf3", makeMove(6, 21), nullptr},
      {start, "g1f3", makeMove(6, 21), nullptr},
      {start, "e2-e4", makeMove(12, 28, KIND_DOUBLE), nullptr},
      {start, "Nc3!?", makeMove(1, 18), nullptr},
      {start, "e5", 0, "illegal move"},
      {start, "Bb5", 0, "illegal move"},
      {start, "O-O", 0, "castling is not legal here"},
      {start, "Zz9", 0, "not a move"},
      {start, "+", 0, "empty move"},
      {twins, "Nd2", 0, "ambiguous move"},
      {twins, "Nbd2", makeMove(1, 11), nullptr},
      {twins, "Nfd2", makeMove(21, 11), nullptr},
      {twins, "Ra3", 0, "ambiguous move"},
      {twins, "R1a3", makeMove(0, 16), nullptr},
      {twins, "R5xa3", makeMove(32, 16), nullptr},
      {twins, "e8", 0, "promotion piece missing"},
      {twins, "e8=Q+", makeMove(52, 60, KIND_PROMO_Q), nullptr},
      {twins, "e8N", makeMove(52, 60, KIND_PROMO_N), nullptr},
      {twins, "exd8=R+", makeMove(52, 59, KIND_PROMO_R), nullptr},
      {twins, "exd8b", makeMove(52, 59, KIND_PROMO_B), nullptr},
      {twins, "e7e8q", makeMove(52, 60, KIND_PROMO_Q), nullptr},
      // A knight pinned to its king does not make "Nf3" ambiguous, and cannot go to b3.
      {pinned, "Nf3", makeMove(6, 21), nullptr},
      {pinned, "Nb3", 0, "illegal move"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.san);
    const Position pos = fromFen(c.fen);
    const char* error = nullptr;
    EXPECT_EQ(sanToMove(pos, c.san, &error), c.move);
    if (c.error) {
      EXPECT_STREQ(error, c.error);
    }
  }
}

}  // namespace
