// Chess960 (UCI_Chess960 on): castling fields in Shredder-FEN and X-FEN and the field written
// back, castling text king-takes-rook, and make and the key with kings and rooks on any
// first-rank squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "board/board.h"
#include "board_helpers.h"
#include "movegen/movegen.h"

namespace {

// UCI_Chess960 on for the life of the object.
struct Chess960On {
  Chess960On() { chess960 = true; }
  ~Chess960On() { chess960 = false; }
};

Bitboard setOf(std::initializer_list<int> squares) {
  Bitboard b = 0;
  for (int s : squares) b |= squareBit(s);
  return b;
}

std::string castlingField(const Position& pos) {
  char out[8];
  writeCastling(pos, out);
  return out;
}

std::string textOf(const Position& pos, Move m) {
  char out[8];
  moveToText(pos, m, out);
  return out;
}

// Random piece-square words (see RandomPieceSquareTest), with UCI_Chess960 on.
class Chess960Make : public RandomPieceSquareTest {
 protected:
  Chess960Make() : RandomPieceSquareTest(960) {}
  Chess960On on;
};

}  // namespace

TEST(Chess960Fen, BothNotationsNameTheSameRights) {
  Chess960On on;
  struct Case {
    const char* shredder;
    const char* xfen;
    Bitboard untouched;  // the first-rank squares the rights leave untouched
    const char* written;  // writeCastling's field
  };
  const Case cases[] = {
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge -",
       "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq -", setOf({4, 5, 6, 60, 61, 62}), "KQkq"},
      // Inner rooks: X-FEN names the one on d1 by its file.
      {"r2rk2r/8/8/8/8/8/8/R2RK2R w HDhd -", "r2rk2r/8/8/8/8/8/8/R2RK2R w KDkd -",
       setOf({3, 4, 7, 59, 60, 63}), "KDkd"},
      // The outermost white rook on the a-side, beside a black one in the corner.
      {"4k3/8/8/8/8/8/8/rR1K4 w B -", "4k3/8/8/8/8/8/8/rR1K4 w Q -", setOf({1, 3}), "Q"},
      {"2rkr3/2p1p3/8/8/8/8/PP6/RK6 w A -", "2rkr3/2p1p3/8/8/8/8/PP6/RK6 w Q -", setOf({0, 1}), "Q"},
      {"1rk3r1/pp1ppppp/2p5/8/3P4/8/PPP1PPPP/1RK3R1 b Gb -",
       "1rk3r1/pp1ppppp/2p5/8/3P4/8/PPP1PPPP/1RK3R1 b Kq -", setOf({2, 6, 57, 58}), "Kq"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -", START_FEN, CASTLE_SQUARES, "KQkq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shredder);
    Position a = rootOf(c.shredder), b = rootOf(c.xfen);
    EXPECT_EQ(a.moved, LAST_RANKS & ~c.untouched);
    EXPECT_TRUE(samePosition(a, b));
    EXPECT_EQ(a.key, computeKey(a));
    EXPECT_EQ(castlingField(a), c.written);
  }
}

TEST(Chess960Fen, RightsWithoutTheirPiecesAreIgnored) {
  Chess960On on;
  const char* fens[] = {
      "4k3/8/8/8/8/8/8/4K3 w KQkq -",      // no rooks
      "4k3/8/8/8/8/8/8/R3K3 w HK -",       // nothing on the h-side
      "4k3/8/8/8/8/8/8/K6R w KH -",        // the king in a corner has no rook beyond it
      "4k3/8/8/8/4K3/8/8/R6R w KQ -",      // the king off its first rank
      "4k3/8/8/8/8/8/8/R3K2R w Z -",       // no such letter
      "4k3/8/8/8/8/8/8/R3K2R w kq -",      // black's letters, black's rooks missing
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    Position pos = rootOf(fen);
    EXPECT_EQ(pos.moved, LAST_RANKS);
    EXPECT_EQ(castlingField(pos), "-");
  }
  // With the option off, file letters mean nothing, as ever.
  chess960 = false;
  EXPECT_EQ(rootOf("r3k2r/8/8/8/8/8/8/R3K2R w HAha -").moved, LAST_RANKS);
}

// A standard set-up read with the option on is the record the option off gives: the same
// rights, the same key (the book's keys), the standard paths.
TEST(Chess960Fen, StandardSetUpReadsAsStandardFen) {
  const char* fens[] = {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                        "r3k2r/8/8/8/8/8/8/R3K2R b Kq -"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    Position standard = rootOf(fen);
    Chess960On on;
    Position read960 = rootOf(fen);
    EXPECT_TRUE(samePosition(standard, read960));
    EXPECT_FALSE(chess960SetUp(read960.moved));
  }
}

TEST(Chess960Text, CastlingWrittenAndReadKingTakesRook) {
  struct Case {
    const char* fen;
    Move m;
    const char* text960;   // UCI_Chess960 on
    const char* standard;  // off: the king's move
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0x3106, "e1h1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0x3102, "e1a1", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", 0x3f3a, "e8a8", "e8c8"},
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge -", makeMove(5, 6, KIND_CASTLE), "f1g1", "f1g1"},
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha -", makeMove(6, 6, KIND_CASTLE), "g1h1", "g1g1"},
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha -", makeMove(6, 2, KIND_CASTLE), "g1a1", "g1c1"},
      {"r2rk2r/8/8/8/8/8/8/4K3 b hd -", makeMove(60, 58, KIND_CASTLE), "e8d8", "e8c8"},
      {"2rkr3/2p1p3/8/8/8/8/PP6/RK6 w A -", makeMove(1, 2, KIND_CASTLE), "b1a1", "b1c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fen << " " << c.text960);
    Chess960On on;
    Position pos = rootOf(c.fen);
    Move castles[4];
    const int n = genCastling(pos, pos.ctm & 1, castles);
    EXPECT_NE(std::find(castles, castles + n, c.m), castles + n) << "not generated";
    EXPECT_EQ(textOf(pos, c.m), c.text960);
    // Without a position the rook comes from the game's first record.
    gameHistory[0] = pos;
    char plain[8];
    moveToText(c.m, plain);
    EXPECT_STREQ(plain, c.text960);
    Position next, made;
    ASSERT_TRUE(textToMove(pos, next, c.text960));
    make(pos, made, c.m);
    made.incheck = next.incheck;
    EXPECT_TRUE(samePosition(next, made));
    chess960 = false;
    EXPECT_EQ(textOf(pos, c.m), c.standard);
  }
  gameHistory[0] = Position{};
}

TEST_F(Chess960Make, CastlingWithKingOrRookAlreadyOnItsSquare) {
  struct Case {
    const char* fen;
    Move m;
    int rookFrom, rookTo;
  };
  const Case cases[] = {
      // King and rook swap squares.
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge -", makeMove(5, 6, KIND_CASTLE), 6, 5},
      // The king stays on g1.
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha -", makeMove(6, 6, KIND_CASTLE), 7, 5},
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR b HAha -", makeMove(62, 58, KIND_CASTLE), 56, 59},
      // The rook stays on d1.
      {"r2rk2r/8/8/8/8/8/8/R2RK2R w HDhd -", makeMove(4, 2, KIND_CASTLE), 3, 3},
      {"2rkr3/2p1p3/8/8/8/8/PP6/RK6 w A -", makeMove(1, 2, KIND_CASTLE), 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fen << " " << textOf(rootOf(c.fen), c.m));
    Position root = rootOf(c.fen), child;
    const int us = root.ctm & 1;
    ASSERT_EQ(make(root, child, c.m), 1);
    EXPECT_EQ(child.pieces[us][KING], squareBit(moveTo(c.m)));
    EXPECT_EQ(child.pieces[us][ROOK],
              (root.pieces[us][ROOK] & ~squareBit(c.rookFrom)) | squareBit(c.rookTo));
    EXPECT_EQ(child.movedPiece, KING);
    // The king's and the rook's squares touched, the other side's as they were.
    EXPECT_EQ(child.moved & setOf({moveFrom(c.m), c.rookFrom}), setOf({moveFrom(c.m), c.rookFrom}));
    const Bitboard theirs = us == WHITE ? 0xff00000000000000ULL : 0xffULL;
    EXPECT_EQ(child.moved & theirs, root.moved & theirs);
    expectScratchEqual(child);
    Move castles[4];
    EXPECT_EQ(genCastling(child, us, castles), 0);
  }
}

// A king that goes out and back loses its rights and, in Chess960, the key says so.
TEST_F(Chess960Make, KingThatReturnsChangesTheKey) {
  Position root = rootOf("r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha -");
  Position a, b, c, d;
  make(root, a, makeMove(6, 5));
  make(a, b, 0);
  make(b, c, makeMove(5, 6));
  make(c, d, 0);
  EXPECT_EQ(std::memcmp(d.pieces, root.pieces, sizeof d.pieces), 0);
  EXPECT_NE(d.key, root.key);
  expectScratchEqual(d);
  Move castles[4];
  EXPECT_EQ(genCastling(d, WHITE, castles), 0);
}

// Random games from Chess960 starts, castling whenever it is legal half the time: every
// incremental field against its from-scratch value after every move.
TEST_F(Chess960Make, RandomGamesKeepEveryIncrementalField) {
  const char* starts[] = {
      "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge -",
      "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha -",
      "rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq -",
      "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w GBgb -",
      "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq -",
  };
  std::mt19937 gen(96);
  static Position line[300];
  int castlings = 0;
  for (int game = 0; game < 40; game++) {
    line[0] = rootOf(starts[game % 5]);
    for (int ply = 0; ply + 1 < 300; ply++) {
      const Position& cur = line[ply];
      Move legal[256];
      const int count = legalMovesOf(cur, legal);
      if (!count) break;
      int castle = -1;  // the last legal castling, played every other time it is there
      for (int i = 0; i < count; i++)
        if (moveKind(legal[i]) == KIND_CASTLE) castle = i;
      const Move m = castle >= 0 && gen() % 2 ? legal[castle] : legal[gen() % count];
      castlings += moveKind(m) == KIND_CASTLE;
      Position& next = line[ply + 1];
      ASSERT_EQ(make(cur, next, m), 1);
      next.incheck = kingInCheck(next, next.ctm);
      SCOPED_TRACE(testing::Message() << "game " << game << " ply " << ply << " move "
                                      << textOf(cur, m) << " from " << fenOf(cur));
      expectScratchEqual(next);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(castlings, 40);
}
