/*
 * Builds one text from a table of labelled lines, reads it in a single call, then walks the table
 * again, matching each case to the next position or the next error by line number.
 */
#include <gtest/gtest.h>

#include "tools/varn-tool/tuning/tuning.h"

namespace {

const char* const FEN4 = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
const char* const FEN6 = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

TEST(LabelledPositions, ReadsTheCommonFormsOfAResult) {
  const struct {
    std::string line;
    double result;  // -1: the line is an error
  } cases[] = {
      {std::string(FEN6) + " [1.0]", 1},
      {std::string(FEN6) + " [0.5]", 0.5},
      {std::string(FEN4) + " [0]", 0},
      {std::string(FEN4) + " [1-0]", 1},
      {std::string(FEN4) + " c9 \"1/2-1/2\";", 0.5},
      {std::string(FEN6) + " \"0-1\"", 0},
      {std::string(FEN6) + "; 0.5", 0.5},
      {std::string(FEN6) + ",1", 1},
      {std::string(FEN4) + " 1/2-1/2\r", 0.5},
      {std::string(FEN6) + " 0-1", 0},
      // A FEN alone: its move number is no result.
      {std::string(FEN6), -1},
      {std::string(FEN4) + " [2]", -1},
      {std::string(FEN4) + " [0.5", -1},
      {"8/8/8/8/8/8/8/8 w - - [0.5]", -1},
      {"just some words; 1", -1},
  };
  std::string text = "\xEF\xBB\xBF# a comment line, after the byte-order mark an editor may write\n\n";
  int expected = 0;
  for (const auto& c : cases) {
    text += c.line + "\n";
    // A lost game, result 0, still counts as a position; only the -1 cases do not.
    expected += c.result >= 0;
  }
  const LabelledText t = readLabelledPositions(text);
  // Both sizes are asserted because the loop below indexes the two lists without checking; the
  // comment and blank line must add to neither.
  ASSERT_EQ(int(t.positions.size()), expected);
  ASSERT_EQ(t.positions.size() + t.errors.size(), std::size(cases));
  std::size_t next = 0, nextError = 0;
  for (std::size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].line);
    const int line = int(i) + 3;
    if (cases[i].result < 0) {
      EXPECT_EQ(t.errors[nextError++].line, line);
      continue;
    }
    const LabelledPosition& p = t.positions[next++];
    EXPECT_EQ(p.line, line);
    EXPECT_EQ(p.result, cases[i].result);
    // Both FENs share one board, so every accepted line gives bits 1 and 21.
    EXPECT_EQ(p.pos.pieces[WHITE][KNIGHT], 0x200002ULL);  // b1 and f3
  }
}

}  // namespace
