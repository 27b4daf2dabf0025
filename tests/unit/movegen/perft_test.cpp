// perft against published leaf counts. A failing position prints its divide (the count below
// every root move) at the failing depth, to be compared with any trusted program's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/perft.h"

namespace {

struct PerftCase {
  // Kept in the order of the line's fields. The early break in PublishedCounts relies on the
  // shallower depths coming first.
  std::string fen;
  std::vector<std::pair<int, std::uint64_t>> counts;  // (depth, leaves)
};

// Turns a line such as "FEN ;D1 20 ;D2 400" into the FEN and the pairs (1, 20) and (2, 400). A
// file that cannot be opened yields an empty list, not an error, so the caller has to check the
// size.
std::vector<PerftCase> readCases(const std::string& path) {
  std::vector<PerftCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    PerftCase c;
    std::string field;
    std::getline(fields, c.fen, ';');
    while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
    while (std::getline(fields, field, ';')) {
      int depth = 0;
      unsigned long long leaves = 0;
      // The leading blank in the format matches any run of spaces, even none. A field of another
      // form is dropped silently; a line left with no counts fails the test later.
      if (std::sscanf(field.c_str(), " D%d %llu", &depth, &leaves) == 2)
        c.counts.push_back({depth, leaves});
    }
    cases.push_back(c);
  }
  return cases;
}

std::string divideText(const Position& pos, int depth) {
  Move moves[PERFT_MOVE_BUFFER];
  std::uint64_t counts[PERFT_MOVE_BUFFER];
  int n = perftDivide(pos, depth, moves, counts);
  std::string text;
  for (int i = 0; i < n; i++) {
    char move[8];
    moveToText(pos, moves[i], move);
    text += std::string(move) + ": " + std::to_string(counts[i]) + "\n";
  }
  return text;
}

}  // namespace

// Every case's counts, depth by depth; the staged generator is held to the same counts up to
// stagedDepth (0: not at all).
static void expectCounts(const std::vector<PerftCase>& cases, int stagedDepth) {
  for (const PerftCase& c : cases) {
    ASSERT_FALSE(c.counts.empty()) << c.fen;
    Position pos{};
    readFen(pos, c.fen.c_str());
    ASSERT_TRUE(perftPlayable(pos)) << c.fen;
    for (auto [depth, expected] : c.counts) {
      std::uint64_t leaves = perft(pos, depth);
      EXPECT_EQ(leaves, expected) << c.fen << " depth " << depth << "; divide:\n"
                                  << divideText(pos, depth);
      if (depth <= stagedDepth) {
        EXPECT_EQ(perftStaged(pos, depth), expected) << c.fen << " depth " << depth << ", staged";
      }
      if (leaves != expected) break;  // the deeper counts would only repeat the fault
    }
  }
}

TEST(Perft, PublishedCounts) {
  std::vector<PerftCase> cases = readCases(VARN_TEST_DATA "/perft/standard.epd");
  ASSERT_GE(cases.size(), 21u) << "perft positions missing from standard.epd";
  expectCounts(cases, 0);
}

// The Chess960 positions, each in both notations, with UCI_Chess960 on; the staged generator
// is held to the same counts to depth 3 (none of them meets an under-promotion).
TEST(Perft, Chess960CountsInBothNotations) {
  chess960 = true;
  std::vector<PerftCase> cases = readCases(VARN_TEST_DATA "/perft/chess960.epd");
  EXPECT_GE(cases.size(), 24u) << "perft positions missing from chess960.epd";
  expectCounts(cases, 3);
  chess960 = false;
}

TEST(Perft, DivideSumsToTotalInGenerationOrder) {
  Position pos{};
  readFen(pos, START_FEN);
  Move moves[PERFT_MOVE_BUFFER];
  std::uint64_t counts[PERFT_MOVE_BUFFER];
  int n = perftDivide(pos, 3, moves, counts);
  // 16 pawn moves and 4 knight moves. This must be fatal, since moves[n - 1] is read below.
  ASSERT_EQ(n, 20);
  std::uint64_t total = 0;
  for (int i = 0; i < n; i++) total += counts[i];
  EXPECT_EQ(total, 8902u);
  char first[8], last[8];
  moveToText(moves[0], first);
  moveToText(moves[n - 1], last);
  EXPECT_STREQ(first, "a2a3");
  EXPECT_STREQ(last, "h2h4");
  // At depth 0 the position itself is the single leaf.
  EXPECT_EQ(perft(pos, 0), 1u);
}
