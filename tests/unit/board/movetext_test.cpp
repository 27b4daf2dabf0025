// Move text, variations, the log diagram and reading moves from text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/diagram.h"
#include "board_helpers.h"
#include "movegen/movegen.h"

namespace {

std::string textOf(Move m) {
  char out[8];
  moveToText(m, out);
  return out;
}

// The stream position after writing gives the length to read back; the rewind also makes the
// switch from writing to reading valid.
std::string diagramOf(const Position& pos) {
  FILE* f = std::tmpfile();
  writeDiagram(pos, f);
  std::string text(size_t(std::ftell(f)), '\0');
  std::rewind(f);
  size_t n = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  text.resize(n);
  return text;
}

}  // namespace

TEST(MoveText, CoordinatesAndPromotionLetter) {
  struct Case {
    Move m;
    const char* text;
  };
  // The low six bits are the to-square, the next six the from-square, and the kind sits above
  // them: 54 << 6 | 63 is g7 (54) to h8 (63), and 0x4000 to 0x7000 give the letters q, n, r and b.
  const Case cases[] = {
      {0x131c, "e2e4"},
      {0x4000 | 54 << 6 | 63, "g7h8q"},
      {0x5000 | 54 << 6 | 63, "g7h8n"},
      {0x6000 | 9 << 6 | 1, "b2b1r"},
      {0x7000 | 48 << 6 | 56, "a7a8b"},
      {0x3106, "e1g1"},
      {0x3f3a, "e8c8"},
      {makeMove(36, 43, KIND_EP), "e5d6"},
      {makeMove(0, 63), "a1h8"},
      {0x7fff0000 | 0x131c, "e2e4"},  // an ordering key above bit 15 is not part of the move
      {0, "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.m), c.text) << std::hex << c.m;
}

TEST(MoveText, VariationAndBestMoveText) {
  char out[384];
  // The zero ends the line, so the move after it must not show in the text.
  const Move line[] = {0x131c, makeMove(52, 36), 0, 0x131c};
  pvToText(line, out);
  EXPECT_STREQ(out, "e2e4 e7e5 ");
  // pvToText also sets this global to the first move of the line, and to ZZZZ when the line is
  // empty.
  EXPECT_STREQ(bestMoveText, "e2e4");

  const Move empty[] = {0};
  pvToText(empty, out);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(bestMoveText, "ZZZZ");

  // 64 promotions would need 385 bytes; the text stays inside the 384 of the interface.
  std::vector<Move> full(65, 0x4000 | 54 << 6 | 62);
  full[64] = 0;
  // Exactly the size of the interface buffer and on the heap, so a memory checker can catch a
  // write past its end.
  std::vector<char> tight(384);
  pvToText(full.data(), tight.data());
  std::string text = tight.data();
  // Each move takes five letters and a space: 63 * 6 = 378 bytes and the end mark fit, while a
  // 64th move would leave no room for the mark.
  EXPECT_EQ(text.size(), 63u * 6);
  EXPECT_EQ(text.substr(0, 12), "g7g8q g7g8q ");
  EXPECT_STREQ(bestMoveText, "g7g8q");
}

TEST(Diagram, StartPositionAndChild) {
  Position start = rootOf(START_FEN);
  std::string expected =
      "\n-----[ CTM = 0   INCHECK = 0   last: N/A null   rights: KQkq]-----"
      "\n r n b q k b n r\n v v v v v v v v\n - - - - - - - -\n - - - - - - - -"
      "\n - - - - - - - -\n - - - - - - - -\n ^ ^ ^ ^ ^ ^ ^ ^\n R N B Q K B N R\n\n";
  EXPECT_EQ(diagramOf(start), expected);

  // White castles, so K goes from the rights and black's q stays. The header names the parent's
  // last move before the child's own, hence null and then e1g1; the start position above shows N/A
  // in that place.
  Position a = rootOf("r3k2r/8/8/8/8/8/8/R3K2R w Kq -"), b;
  ASSERT_EQ(make(a, b, 0x3106), 1);
  b.incheck = 1;
  std::string d = diagramOf(b);
  std::string header = "\n-----[ CTM = 1   INCHECK = 1   last: null e1g1   rights: q]-----\n";
  EXPECT_EQ(d.substr(0, header.size()), header);
  EXPECT_NE(d.find("\n R - - - - R K -\n\n"), std::string::npos);

  Position none = rootOf("4k3/8/8/8/8/8/8/4K3 w - -");
  EXPECT_NE(diagramOf(none).find("rights: -]"), std::string::npos);
}

TEST(TextToMove, ExactMatchAmongGeneratedMoves) {
  struct Case {
    const char* fen;
    const char* text;
    Move made;  // 0: no match
    // The flag textToMove must leave in the new position. A queen on e8 checks the king on a8
    // along the rank; a knight there does not.
    int incheck;
  };
  const Case cases[] = {
      {START_FEN, "e2e4", 0x131c, 0},
      {START_FEN, "g1f3", makeMove(6, 21), 0},
      {START_FEN, "e2e5", 0, 0},
      {START_FEN, "E2E4", 0, 0},
      {START_FEN, "e2e4 ", 0, 0},
      {START_FEN, "", 0, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq -", "e1g1", 0x3106, 0},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", 0x4000 | 52 << 6 | 60, 1},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8n", 0x5000 | 52 << 6 | 60, 0},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8Q", 0, 0},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8", 0, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", makeMove(36, 43, KIND_EP), 0},
      {"4k3/8/8/8/8/8/8/4K2R b K -", "e8e7", makeMove(60, 52), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fen << " \"" << c.text << "\"");
    Position cur = rootOf(c.fen), next;
    // A pattern that no real position holds, so that any write to next after a failed match shows
    // up in the byte comparison.
    std::memset(&next, 0x5a, sizeof next);
    Position untouched = next;
    bool found = textToMove(cur, next, c.text);
    EXPECT_EQ(found, c.made != 0);
    if (!found) {
      EXPECT_EQ(std::memcmp(&next, &untouched, sizeof next), 0);
      continue;
    }
    // The expected position comes from make with the expected move, so the match must give both
    // the right move and a fully played child.
    Position made;
    make(cur, made, c.made);
    made.incheck = c.incheck;
    EXPECT_TRUE(samePosition(next, made));
  }
}
