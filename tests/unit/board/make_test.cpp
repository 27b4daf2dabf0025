// make: each kind of move, the null move, the failure paths, and random games in which every
// incremental field is held against its from-scratch value after every move.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/board.h"
#include "board/diagram.h"
#include "board_helpers.h"
#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

namespace {

class MakeTest : public RandomPieceSquareTest {
 protected:
  MakeTest() : RandomPieceSquareTest(77) {}
};

std::string moveText(Move m) {
  char text[8];
  moveToText(m, text);
  return text;
}

// The child is returned by value, but its prev points at the caller's parent record, so the parent
// must be a named position that outlives the child.
Position played(const Position& parent, Move m) {
  Position child;
  EXPECT_EQ(make(parent, child, m), 1);
  return child;
}

}  // namespace

TEST_F(MakeTest, DoubleStepSetsEnPassantOnlyWhenATakerStandsBeside) {
  Position root = rootOf(START_FEN);
  std::uint64_t nodes = nodeCount;
  // 0x131c is 0x1000 | 12 << 6 | 28: kind in the top bits, then the from-square e2, then the
  // to-square e4.
  Position e4 = played(root, 0x131c);
  EXPECT_EQ(nodeCount, nodes + 1);
  EXPECT_EQ(e4.ep, 0u);
  EXPECT_EQ(e4.last, 0x131c);
  EXPECT_EQ(e4.movedPiece, PAWN);
  EXPECT_EQ(e4.capturedPiece, 0);
  EXPECT_EQ(e4.ctm, 1);
  EXPECT_EQ(e4.prev, &root);
  // moved only gathers bits: both ends of a move are added, and nothing set earlier is cleared.
  EXPECT_EQ(e4.moved, root.moved | squareBit(12) | squareBit(28));
  expectScratchEqual(e4);

  Position d5 = played(e4, makeMove(51, 35, KIND_DOUBLE));
  Position e5 = played(d5, makeMove(28, 36));
  // White's pawn on e5 (36) stands beside f5 (37), so the square passed over is set: (53 + 37) / 2
  // = 45.
  Position f5 = played(e5, makeMove(53, 37, KIND_DOUBLE));
  EXPECT_EQ(f5.ep, squareBit(45));
  expectScratchEqual(f5);
  // A second child of e5, not a move after f5. The pawn on c5 (34) is two files from e5 (36), so
  // no white pawn can take it.
  Position c5 = played(e5, makeMove(50, 34, KIND_DOUBLE));
  EXPECT_EQ(c5.ep, 0u);
  expectScratchEqual(c5);
  // The next move, whatever it is, takes the square and its key away again.
  Position next = played(f5, makeMove(6, 21));
  EXPECT_EQ(next.ep, 0u);
  expectScratchEqual(next);
}

TEST_F(MakeTest, CastlingMovesTheRookAndTouchesFourSquares) {
  struct Case {
    int ctm;
    Move m;
    int king, rookFrom, rookTo;
  };
  // The move names only the king's squares: 0x3106 is 0x3000 | 4 << 6 | 6, e1 to g1. The rook's
  // squares (7 to 5 here) must come from make itself.
  const Case cases[] = {
      {0, 0x3106, 6, 7, 5}, {0, 0x3102, 2, 0, 3}, {1, 0x3f3e, 62, 63, 61}, {1, 0x3f3a, 58, 56, 59}};
  for (const Case& c : cases) {
    SCOPED_TRACE(moveText(c.m));
    Position root = rootOf(c.ctm ? "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -" : "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    Position child = played(root, c.m);
    const int from = moveFrom(c.m);
    EXPECT_EQ(child.pieces[c.ctm][KING], squareBit(c.king));
    EXPECT_EQ(child.pieces[c.ctm][ROOK], (root.pieces[c.ctm][ROOK] ^ squareBit(c.rookFrom)) | squareBit(c.rookTo));
    EXPECT_EQ(child.moved, root.moved | squareBit(from) | squareBit(c.king) | squareBit(c.rookFrom) | squareBit(c.rookTo));
    EXPECT_EQ(child.movedPiece, KING);
    EXPECT_EQ(child.capturedPiece, 0);
    EXPECT_EQ(child.phase, root.phase);
    // Rooks have no part in the pawn-king key, so only the king's two squares change it.
    EXPECT_EQ(child.pawnKingKey, root.pawnKingKey ^ pawnKingKeys[c.ctm][KING][from] ^ pawnKingKeys[c.ctm][KING][c.king]);
    expectScratchEqual(child);
  }
}

TEST_F(MakeTest, CapturesPromotionsAndEnPassant) {
  struct Case {
    const char* fen;
    Move m;
    int captured;
    int phaseChange;
    int newType;  // type on the to-square afterwards
  };
  // The kinds 0x4000 to 0x7000 promote to queen, knight, rook and bishop. The phase weights at
  // work are queen 6, rook 2, bishop 1 and knight and pawn 0, so a bishop promotion that takes a
  // rook gives 1 - 2 = -1. An en-passant capture leaves capturedPiece at 0.
  const Case cases[] = {
      {"4k2r/6P1/8/8/8/8/8/4K3 w k -", 0x4000 | 54 << 6 | 62, 0, 6, QUEEN},
      {"4k2r/6P1/8/8/8/8/8/4K3 w k -", 0x5000 | 54 << 6 | 62, 0, 0, KNIGHT},
      {"4k2r/6P1/8/8/8/8/8/4K3 w k -", 0x4000 | 54 << 6 | 63, ROOK, 6 - 2, QUEEN},
      {"4k2r/6P1/8/8/8/8/8/4K3 w k -", 0x6000 | 54 << 6 | 63, ROOK, 0, ROOK},
      {"4k2r/6P1/8/8/8/8/8/4K3 w k -", 0x7000 | 54 << 6 | 63, ROOK, 1 - 2, BISHOP},
      {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", 0x4000 | 9 << 6 | 0, ROOK, 6 - 2, QUEEN},
      {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", 0x5000 | 9 << 6 | 1, 0, 0, KNIGHT},
      {"4k3/8/8/3q4/8/8/8/3QK3 w - -", makeMove(3, 35), QUEEN, -6, QUEEN},
      {"4k3/8/8/3b4/4P3/8/8/4K3 w - -", makeMove(28, 35), BISHOP, -1, PAWN},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", makeMove(36, 43, KIND_EP), 0, 0, PAWN},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", makeMove(28, 19, KIND_EP), 0, 0, PAWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fen << " " << moveText(c.m));
    Position root = rootOf(c.fen);
    Position child = played(root, c.m);
    const int us = root.ctm & 1, to = moveTo(c.m);
    EXPECT_EQ(child.capturedPiece, c.captured);
    EXPECT_EQ(child.phase - root.phase, c.phaseChange);
    EXPECT_TRUE(child.pieces[us][c.newType] & squareBit(to));
    EXPECT_FALSE(child.pieces[us ^ 1][0] & squareBit(to));
    EXPECT_TRUE(child.moved & squareBit(to));
    if (moveKind(c.m) == KIND_EP) {
      // The pawn taken stands on the rank of the from-square and the file of the to-square: for e5
      // to d6, (36 & 0x38) | (43 & 7) = 32 | 3 = 35, which is d5.
      const int taken = (moveFrom(c.m) & 0x38) | (to & 7);
      EXPECT_FALSE(child.pieces[us ^ 1][PAWN] & squareBit(taken));
    }
    expectScratchEqual(child);
  }
}

TEST_F(MakeTest, NullMoveOnlyPassesTheTurn) {
  Position root = rootOf("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  Position parent = played(root, makeMove(36, 43, KIND_EP));
  Position kingMoved = played(parent, makeMove(60, 51));  // last and movedPiece are set
  // Set by hand, so that the check below shows the null move clearing it rather than copying a
  // zero.
  kingMoved.incheck = 1;
  Position withEp = rootOf("4k3/8/8/8/3Pp3/8/8/4K3 b - d3");
  for (const Position* p : {&kingMoved, &withEp}) {
    std::uint64_t nodes = nodeCount;
    Position child = played(*p, 0);
    EXPECT_EQ(nodeCount, nodes + 1);
    EXPECT_EQ(std::memcmp(child.pieces, p->pieces, sizeof child.pieces), 0);
    // ctm counts on instead of flipping between 0 and 1: kingMoved has 2 and its child 3. Code
    // that needs the side takes ctm & 1.
    EXPECT_EQ(child.ctm, p->ctm + 1);
    EXPECT_EQ(child.incheck, 0);
    EXPECT_EQ(child.ep, 0u);
    EXPECT_EQ(child.last, 0);
    EXPECT_EQ(child.movedPiece, 0);
    EXPECT_EQ(child.capturedPiece, 0);
    EXPECT_EQ(child.moved, p->moved);
    expectScratchEqual(child);
  }
}

TEST_F(MakeTest, KingThatReturnsKeepsTheKey) {
  // Both white rooks stay home, so the castling term is the same although the rights are gone.
  Position root = rootOf("1n2k3/8/8/8/8/8/8/R3K2R w KQkq -");  // black: no term either
  // Going e1-f1 and back sets the moved bit of e1 but of neither rook square, and a castling term
  // needs both. After four plies the board, the side and so the key are the same again, while
  // moved still tells the two positions apart.
  Position a = played(root, makeMove(4, 5));
  Position b = played(a, makeMove(57, 42));
  Position c = played(b, makeMove(5, 4));
  Position d = played(c, makeMove(42, 57));
  EXPECT_EQ(d.key, root.key);
  EXPECT_NE(d.moved, root.moved);
  // With the h1 rook gone too, the king side term appears.
  Position e = played(d, makeMove(7, 15));
  EXPECT_EQ(castleKey(e.moved & CASTLE_SQUARES), 0x1155d399ULL << 7);
  expectScratchEqual(e);
}

TEST_F(MakeTest, MoveWithoutAPieceIsNotMade) {
  Position root = rootOf(START_FEN);
  // In turn: a move from empty e4, a black pawn's move with White to play, a double step from
  // empty e3, and Black's castling with White to play.
  for (Move m : {makeMove(28, 36), makeMove(52, 44), makeMove(20, 28, KIND_DOUBLE), Move(0x3f3e)}) {
    SCOPED_TRACE(moveText(m));
    std::uint64_t nodes = nodeCount;
    Position child;
    EXPECT_EQ(make(root, child, m), 0);
    EXPECT_EQ(nodeCount, nodes + 1);
    EXPECT_TRUE(samePosition(child, root));  // a sound copy, not a half-made move
  }
}

TEST_F(MakeTest, KingCaptureIsReportedAndCarriedOut) {
  Position root = rootOf("4k3/8/8/8/8/8/8/4RK2 w - -");
  // make returns 1 here as for an ordinary move, so its result says nothing about legality;
  // callers test the kings themselves.
  Position child = played(root, makeMove(4, 60));
  EXPECT_EQ(child.capturedPiece, KING);
  EXPECT_EQ(child.pieces[BLACK][KING], 0u);
  expectScratchEqual(child);
}

// The log stays open for the rest of the test program; later messages only append to it.
TEST_F(MakeTest, FailurePathsWriteToTheLog) {
  const std::string path = testing::TempDir() + "varn_unit_board_make.log";
  std::remove(path.c_str());
  // An earlier test may have opened the log already. That stream is then used as it is, and the
  // path above plays no part.
  if (!logStream()) {
    ASSERT_TRUE(openLog(path.c_str()));
  }
  FILE* log = logStream();
  // Returns just the text that the action adds: it notes the offset, runs the action, flushes and
  // reads back from that offset on the same stream.
  auto appended = [log](auto action) {
    long start = std::ftell(log);
    action();
    std::fflush(log);
    std::string text(size_t(std::ftell(log) - start), '\0');
    std::fseek(log, start, SEEK_SET);
    text.resize(std::fread(text.data(), 1, text.size(), log));
    // C requires repositioning between reading and writing on one stream, and this also leaves it
    // at the end for the next message.
    std::fseek(log, 0, SEEK_END);
    return text;
  };

  Position root = rootOf(START_FEN);
  std::string diagram = appended([&] { writeDiagram(root, log); });
  std::string illegal = appended([&] {
    Position child;
    make(root, child, makeMove(28, 36));
  });
  EXPECT_EQ(illegal, "\n ILLEGAL MOVE IN SEARCH\n  move in question: e4e5" + diagram);

  Position open = rootOf("4k3/8/8/8/8/8/8/4RK2 w - -");
  std::string capture = appended([&] {
    Position child;
    make(open, child, makeMove(4, 60));
  });
  EXPECT_EQ(capture, "ERROR: king capture here\n");
}

TEST_F(MakeTest, InconsistentRecordStopsTheProgram) {
  Position root = rootOf("4k3/8/8/8/8/8/8/3RK3 w - -");
  // The union now claims a piece that none of the six type sets holds, so the capture on d5 finds
  // no type for it.
  root.pieces[BLACK][0] |= squareBit(35);  // a black piece on d5 of no type
  // This relies on assert being active: built with NDEBUG, the statement would not die and the
  // test would fail.
  EXPECT_DEATH(
      {
        Position child;
        make(root, child, makeMove(3, 35));
      },
      "Assertion `ty != 7' failed");
}

TEST_F(MakeTest, RandomGamesKeepEveryIncrementalField) {
  const char* starts[] = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  std::mt19937 gen(4242);
  // Each record's prev points at the one before it, so the whole game stays in place in one array;
  // static keeps 400 positions off the stack.
  static Position line[400];
  int plies = 0;
  for (int game = 0; game < 40; game++) {
    line[0] = rootOf(starts[game % 5]);
    for (int ply = 0; ply + 1 < 400; ply++) {
      const Position& cur = line[ply];
      Move legal[256];
      const int count = legalMovesOf(cur, legal);
      if (!count) break;
      // The null move now and then, when the side to move is not in check.
      Move m = (!cur.incheck && gen() % 20 == 0) ? 0 : legal[gen() % count];
      Position& next = line[ply + 1];
      ASSERT_EQ(make(cur, next, m), 1);
      // The next ply reads this flag when it decides whether a null move is allowed.
      next.incheck = kingInCheck(next, next.ctm);
      plies++;

      SCOPED_TRACE(testing::Message() << "game " << game << " ply " << ply << " move "
                                      << moveText(m) << " from " << fenOf(cur));
      expectScratchEqual(next);
      for (int c = 0; c < 2; c++) ASSERT_EQ(kingInCheck(next, c), kingInCheckByMap(next, c));
      // The en-passant square stands only after a double step that can be answered.
      Bitboard expectedEp = 0;
      if (moveKind(m) == KIND_DOUBLE) {
        Bitboard T = squareBit(moveTo(m));
        // The masks stop a wrap round the board edge: for h4 (31), the shift left gives a5 (32),
        // which NOT_FILE_A removes.
        Bitboard beside = ((T << 1) & NOT_FILE_A) | ((T >> 1) & NOT_FILE_H);
        if (next.pieces[next.ctm & 1][PAWN] & beside) expectedEp = squareBit((moveFrom(m) + moveTo(m)) / 2);
      }
      ASSERT_EQ(next.ep, expectedEp);
      // The writer and the reader agree on the board and the side.
      Position reread{};
      readFen(reread, fenOf(next).c_str());
      ASSERT_EQ(std::memcmp(reread.pieces, next.pieces, sizeof next.pieces), 0);
      // The reader gives 0 or 1 while the game's counter runs on, so only the parity can agree.
      ASSERT_EQ(reread.ctm, next.ctm & 1);
      // Stops at the first bad ply, since later positions are built on it and would repeat the
      // failure.
      if (HasFailure()) return;
    }
  }
  // Guards against games that end too early to prove much: 40 games must average more than 100
  // plies.
  EXPECT_GT(plies, 4000);
}
