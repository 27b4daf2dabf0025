// FEN reading and writing, including the en-passant field and text that is cut short, too
// long or not text at all.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/board.h"
#include "board_helpers.h"

namespace {

Position read(const char* fen) {
  Position pos;
  std::memset(&pos, 0x5a, sizeof pos);  // every field must be written by the reader
  readFen(pos, fen);
  return pos;
}

// Union and type sets consistent: the union is the six sets, and no square holds two pieces.
void expectSound(const Position& pos) {
  Bitboard seen = 0;
  for (int c = 0; c < 2; c++) {
    Bitboard all = 0;
    for (int t = PAWN; t <= KING; t++) {
      EXPECT_EQ(pos.pieces[c][t] & seen, 0u);
      seen |= pos.pieces[c][t];
      all |= pos.pieces[c][t];
    }
    EXPECT_EQ(pos.pieces[c][0], all);
  }
  EXPECT_EQ(pos.key, computeKey(pos));
  EXPECT_EQ(pos.pawnKingKey, computePawnKingKey(pos));
}

}  // namespace

TEST(ReadFen, StartPosition) {
  Position a = read(""), b = read(START_FEN);
  EXPECT_TRUE(samePosition(a, b));
  EXPECT_EQ(a.ctm, 0);
  EXPECT_EQ(a.incheck, 0);
  EXPECT_EQ(a.moved, 0xff000000000000ffULL & ~CASTLE_SQUARES);
  EXPECT_EQ(a.ep, 0u);
  EXPECT_EQ(a.last, 0);
  EXPECT_EQ(a.movedPiece, 0);
  EXPECT_EQ(a.capturedPiece, 0);
  EXPECT_EQ(a.prev, nullptr);
  EXPECT_EQ(a.pieces[WHITE][PAWN], 0xff00u);
  EXPECT_EQ(a.pieces[BLACK][PAWN], 0x00ff000000000000u);
  EXPECT_EQ(a.pieces[WHITE][KNIGHT], squareBit(1) | squareBit(6));
  EXPECT_EQ(a.pieces[WHITE][QUEEN], squareBit(3));
  EXPECT_EQ(a.pieces[BLACK][KING], squareBit(60));
  EXPECT_EQ(a.pieces[BLACK][0], 0xffff000000000000u);
  expectSound(a);
}

TEST(ReadFen, FieldsAndCastlingRights) {
  struct Case {
    const char* fen;
    int ctm;
    Bitboard moved;
    Bitboard whiteKing, blackKing;
  };
  const Bitboard all = 0xff000000000000ffULL;
  const Case cases[] = {
      {"8/8/8/8/8/8/8/4K2k w - -", 0, all, squareBit(4), squareBit(7)},     // four fields
      {"4k/8/8/8/8/8/8/4K3 b - - 0 1", 1, all, squareBit(4), squareBit(60)},  // short rank
      {"r3k2r/8/8/8/8/8/8/R3K2R w K -", 0, all & ~0x90ULL, squareBit(4), squareBit(60)},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qk -", 0, all & ~0x9000000000000011ULL, squareBit(4), squareBit(60)},
      {"r3k2r/8/8/8/8/8/8/R3K2R b xq-Z", 1, all & ~0x1100000000000000ULL, squareBit(4), squareBit(60)},
      {"4k3/8/8/8/8/8/8/4K3 w", 0, all, squareBit(4), squareBit(60)},  // ends after the side
      {"4k3/8/8/8/8/8/8/4K3 w KQ", 0, all & ~0x91ULL, squareBit(4), squareBit(60)},
      {"4k3/8/8/8/8/8/8/4K3 w  KQ", 0, all, squareBit(4), squareBit(60)},  // empty field
      {"4k3/8/X7/8/8/8/8/4K3 w -", 0, all, squareBit(4), squareBit(60)},   // unknown letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos = read(c.fen);
    EXPECT_EQ(pos.ctm, c.ctm);
    EXPECT_EQ(pos.moved, c.moved);
    EXPECT_EQ(pos.pieces[WHITE][KING], c.whiteKing);
    EXPECT_EQ(pos.pieces[BLACK][KING], c.blackKing);
    EXPECT_EQ(pos.ep, 0u);
    EXPECT_EQ(pos.last, 0);
    expectSound(pos);
  }
}

TEST(ReadFen, InCheckOfTheSideToMove) {
  EXPECT_EQ(read("4k3/8/8/8/8/8/8/4R1K1 b - -").incheck, 1);
  EXPECT_EQ(read("4k3/8/8/8/8/8/8/4R1K1 w - -").incheck, 0);  // only the side to move counts
  EXPECT_EQ(read("4k3/4p3/8/8/8/8/8/4R1K1 b - -").incheck, 0);
  EXPECT_EQ(read("8/8/8/8/8/8/8/8 w - -").incheck, 0);  // no king at all
}

TEST(ReadFen, EnPassantField) {
  const int e2e4 = makeMove(12, 28);
  const int d7d5 = makeMove(51, 35);
  struct Case {
    const char* fen;
    int last;
    Bitboard ep;
  };
  const Case cases[] = {
      // A black pawn on d4 can take: the square and its key are set.
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3", e2e4, squareBit(20)},
      // No black pawn beside e4: the double step is recorded, the square is not.
      {"rnbqkbnr/ppp1pppp/8/8/p3P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", e2e4, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 3", d7d5, squareBit(43)},
      {"4k3/8/8/Pp6/8/8/8/4K3 w - b6", makeMove(49, 33), squareBit(41)},
      {"4k3/8/8/1p5P/8/8/8/4K3 w - b6", makeMove(49, 33), 0},  // h5 is not beside b5
      {"4k3/8/P7/7p/8/8/8/4K3 w - h6", makeMove(55, 39), 0},   // no wrap from h5 to a6
      {"4k3/8/8/p7/7P/8/8/4K3 w - a6", makeMove(48, 32), 0},   // nor from a5 to h4
      // Fields that name no double step just made by the other side are ignored.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - e3", 0, 0},  // the wrong side's rank
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d4", 0, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d9", 0, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - i6", 0, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d", 0, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - c6", 0, 0},  // no black pawn on c5
      {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6", 0, 0},  // the square passed over is occupied
      {"4k3/8/8/3pP3/8/8/8/4K3 w - -", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos = read(c.fen);
    EXPECT_EQ(pos.last, c.last);
    EXPECT_EQ(pos.ep, c.ep);
    expectSound(pos);  // the key holds the en-passant term exactly when ep is set
  }
  Position with = read(cases[0].fen), without = read(cases[0].fen);
  without.ep = 0;
  EXPECT_EQ(with.key ^ computeKey(without), pieceKeys[1][0][20]);
}

TEST(ReadFen, BadSideToMoveEndsTheProgram) {
  // The message has no line end: the pattern ends at the closing quote.
  struct Case {
    const char* fen;
    const char* message;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 x - -", "^Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 x - -\"$"},
      {"4k3/8/8/8/8/8/8/4K3 W - -", "^Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 W - -\"$"},
      {"4k3/8/8/8/8/8/8/4K3  w - -", "^Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3  w - -\"$"},
      {"4k3/8/8/8/8/8/8/4K3", "^Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3\"$"},
      {"4k3/8/8/8/8/8/8/4K3 ", "^Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 \"$"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(
        {
          Position pos;
          readFen(pos, c.fen);
        },
        testing::ExitedWithCode(1), c.message);
}

TEST(ReadFen, TextCutShortTooLongOrBinary) {
  // Every cut of a full FEN after its side letter reads without a fault.
  const std::string full = "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  for (size_t n = full.find(' ') + 2; n <= full.size(); n++) {
    Position pos = read(full.substr(0, n).c_str());
    EXPECT_EQ(pos.ctm, 1);
    expectSound(pos);
  }
  // Only the first 254 characters are read: a long tail is cut, a long board field loses
  // its side letter (the message shows the cut copy).
  Position pos = read(("4k3/8/8/8/8/8/8/4K3 w - - 0 1 " + std::string(300, '7')).c_str());
  EXPECT_EQ(pos.pieces[WHITE][KING], squareBit(4));
  std::string longBoard = std::string(300, '1') + " w - -";
  EXPECT_EXIT(
      {
        Position p;
        readFen(p, longBoard.c_str());
      },
      testing::ExitedWithCode(1), "^Error in ctm for fen \"1{254}\"$");
  // Random bytes in every field: the board field holds no blank, so the side letter is read.
  std::mt19937 gen(2718);
  for (int i = 0; i < 3000; i++) {
    std::string text;
    int boardLength = int(gen() % 120);
    for (int j = 0; j < boardLength; j++) {
      char ch = char(1 + gen() % 255);
      text += ch == ' ' ? '/' : ch;
    }
    text += i & 1 ? " b" : " w";
    int tailLength = int(gen() % 300);
    for (int j = 0; j < tailLength; j++) text += char(1 + gen() % 255);
    Position p = read(text.c_str());
    ASSERT_EQ(p.ctm, i & 1);
    expectSound(p);
    if (p.ep) {
      EXPECT_EQ(p.ep & occupied(p), 0u);
      EXPECT_NE(p.last, 0);
    }
  }
}

TEST(WriteFen, BoardAndSideOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {START_FEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
      {"4k3/8/8/8/8/8/8/R3K3 b Q -", "4k3/8/8/8/8/8/8/R3K3 b - -"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - -"},
      {"7k/8/8/8/8/8/8/K7 w - -", "7k/8/8/8/8/8/8/K7 w - -"},
      {"8/8/8/8/8/8/8/8 b - -", "8/8/8/8/8/8/8/8 b - -"},
  };
  for (const Case& c : cases) EXPECT_EQ(fenOf(read(c.in)), c.out);
  Position odd = read(START_FEN);
  odd.ctm = 7;  // the counter's parity is the side
  EXPECT_EQ(fenOf(odd), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - -");
}
