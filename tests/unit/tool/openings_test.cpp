// The opening reader: the accepted forms, and malformed lines reported by number and
// skipped while the good ones around them are kept.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "tools/varn-tool/chess/rules.h"
#include "tools/varn-tool/match/match.h"

namespace {

TEST(Openings, ReadsMoveListsFensAndComments) {
  const OpeningSet set = readOpenings(
      "\xEF\xBB\xBF# a comment line, after the byte-order mark an editor may write\n"
      "\n"
      "e2e4 e7e5 g1f3   # the king's knight\r\n"
      "\t d2d4 d7d5 \n"
      "4k3/8/8/8/8/8/4P3/4K3 b - -\n"
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 30 moves e1g1 e8c8\n"
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");  // no line end at the end
  EXPECT_TRUE(set.errors.empty()) << set.errors[0].line << ": " << set.errors[0].message;
  ASSERT_EQ(set.openings.size(), 5u);
  EXPECT_EQ(set.openings[0].line, 3);
  EXPECT_EQ(set.openings[0].fen, "");
  EXPECT_EQ(set.openings[0].moves, (std::vector<std::string>{"e2e4", "e7e5", "g1f3"}));
  EXPECT_EQ(set.openings[1].moves.size(), 2u);
  EXPECT_EQ(set.openings[2].fen, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
  EXPECT_TRUE(set.openings[2].moves.empty());
  EXPECT_EQ(set.openings[3].fen, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 30");
  EXPECT_EQ(set.openings[3].moves, (std::vector<std::string>{"e1g1", "e8c8"}));
  EXPECT_EQ(set.openings[4].line, 7);
}

TEST(Openings, MalformedLinesAreReportedAndSkipped) {
  // Each bad line is followed by a good one, which must survive.
  const char* const bad[] = {
      "e2e5",                                          // not legal
      "hello world",                                   // not moves
      "e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7 e2e3x",  // the last move is no move
      "f2f3 e7e5 g2g4 d8h4",                           // mate: nothing left to play
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -",   // seven ranks
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",  // nine squares on a rank
      "4k3/8/8/8/8/8/8/4K3 x - -",                     // side to move
      "4k3/8/8/8/8/8/8/4K3 w K -",                     // castling right without a rook
      "4k3/8/8/8/8/8/8/4K3 w - e9",                    // en-passant square
      "4k3/8/8/8/8/8/8/4K3 w - - zero 1",              // move counters
      "4k3/8/8/8/8/8/8/4K3 w -",                       // three fields
      "4k3/8/8/8/8/8/8/4K3 w - - e1e2",                // five fields, no "moves"
      "4k3/8/8/8/8/8/8/4KK2 w - -",                    // two white kings
      "4k3/8/8/8/8/8/8/4K2r b - -",                    // the side not to move is in check
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e3",      // illegal move after a FEN
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 e1e2",            // moves without "moves"
      "k7/8/8/8/8/8/8/K7 w - - 0 1 \x01\xff\x80",      // bytes no move is made of
  };
  std::string text;
  for (const char* line : bad) text += std::string(line) + "\ne2e4\n";
  std::string tooLong;
  for (int i = 0; i < 60; ++i) tooLong += "g1f3 g8f6 f3g1 f6g8 ";  // 240 plies
  text += tooLong + "\ne2e4\n";
  // A NUL byte glued to a move: the engines would end the command line there.
  text += std::string("e2e4 e7e5\0 g1f3", 15) + "\ne2e4\n";
  text += std::string("e2e4 \0 e7e5", 11) + "\ne2e4";

  const OpeningSet set = readOpenings(text);
  const int badLines = int(sizeof bad / sizeof bad[0]) + 3;
  EXPECT_EQ(int(set.openings.size()), badLines);
  ASSERT_EQ(int(set.errors.size()), badLines);
  for (int i = 0; i < badLines; ++i) {
    EXPECT_EQ(set.errors[i].line, 2 * i + 1) << set.errors[i].message;
    EXPECT_FALSE(set.errors[i].message.empty());
  }
}

// Openings the match runner would end before the first move, each named by the rule that
// ends it, beside the same rules just not yet met.
TEST(Openings, GamesAlreadyOverAreSkipped) {
  const struct {
    const char* line;
    const char* message;  // null: a usable opening
  } cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 100 60", "fifty moves without a capture or pawn move"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 99 60 moves e1d1", "fifty moves without a capture or pawn move"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 99 60", nullptr},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 99 60 moves e2e3 e8d8", nullptr},  // the pawn move starts the count again
      {"4k3/8/8/8/8/8/8/4K3 w - -", "neither side can mate"},
      {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", "neither side can mate"},
      {"g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "the position has occurred three times"},
      {"g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", nullptr},
      {"f2f3 e7e5 g2g4 d8h4", "mate"},
      {"k7/8/1Q6/8/8/8/8/K7 b - -", "stalemate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const OpeningSet set = readOpenings(c.line);
    if (c.message) {
      ASSERT_EQ(set.errors.size(), 1u);
      EXPECT_EQ(set.errors[0].message, std::string("the game is already over: ") + c.message);
    } else {
      EXPECT_TRUE(set.errors.empty()) << set.errors[0].message;
    }
  }
}

TEST(Openings, BuiltInSetIsReadWithoutErrors) {
  const OpeningSet set = readOpenings(BUILTIN_OPENINGS);
  EXPECT_TRUE(set.errors.empty()) << set.errors[0].line << ": " << set.errors[0].message;
  EXPECT_GE(set.openings.size(), 300u);
}

}  // namespace

// The match runner's -960: castling fields in either notation, kept in X-FEN, castling moves
// king-takes-rook, and every letter must give a right.
TEST(Openings, Chess960FensAndCastlingMoves) {
  chess960 = true;
  const OpeningSet set = readOpenings(
      "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1 moves f1g1\n"
      "r2rk2r/8/8/8/8/8/8/R2RK2R w HDhd - moves e1h1\n"
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1\n"   // castling is e1h1 here
      "4k3/8/8/8/8/8/8/4K2R w HA -\n"                   // no rook on a1
      "4k3/8/8/8/8/8/8/4K2R w KZ -\n");                  // no such letter
  chess960 = false;
  ASSERT_EQ(set.openings.size(), 2u);
  EXPECT_EQ(set.openings[0].fen, "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1");
  EXPECT_EQ(set.openings[1].fen, "r2rk2r/8/8/8/8/8/8/R2RK2R w KDkd - 0 1");
  ASSERT_EQ(set.errors.size(), 3u);
  EXPECT_EQ(set.errors[0].line, 3);
  EXPECT_EQ(set.errors[1].message, "bad FEN: a castling right without the king and rook on their squares");
  EXPECT_EQ(set.errors[2].message, "bad FEN: the castling field is not - or up to four castling letters");
}

// Scharnagl's numbering: 0 and 959 are the ends, 518 the standard start; every start is
// read with both rights of each side.
TEST(Openings, Chess960StartPositions) {
  EXPECT_EQ(chess960Start(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
  EXPECT_EQ(chess960Start(518), std::string(START_FEN));
  EXPECT_EQ(chess960Start(959), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1");
  chess960 = true;
  std::string all;
  for (int n = 0; n < 960; ++n) all += chess960Start(n) + "\n";
  const OpeningSet set = readOpenings(all);
  chess960 = false;
  EXPECT_TRUE(set.errors.empty());
  ASSERT_EQ(set.openings.size(), 960u);
  chess960 = true;
  for (const Opening& o : set.openings) {
    Position pos{};
    readFen(pos, o.fen.c_str());
    EXPECT_EQ(popCount(~pos.moved & LAST_RANKS), 6) << o.fen;
  }
  chess960 = false;
}
