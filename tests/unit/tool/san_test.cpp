// The SAN writer against hand-written notation, and the PGN writer's layout.
#include <gtest/gtest.h>

#include "tools/varn-tool/chess/chess.h"

namespace {

struct SanCase {
  const char* fen;
  const char* move;
  const char* san;
};

TEST(San, Table) {
  const SanCase cases[] = {
      {START_FEN, "e2e4", "e4"},
      {START_FEN, "g1f3", "Nf3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
      // Two knights reach d2: the from-file tells them apart.
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
      // Two rooks on the a-file: the from-rank.
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      // Rivals on the same file and on the same rank: both.
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      // A pinned knight is no rival.
      {"4k3/4r3/8/8/8/8/4N3/1N2K3 w - - 0 1", "b1c3", "Nc3"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", "Nxe5"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "b8=Q+"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "b8=N"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8r", "bxa8=R+"},
      {"8/8/8/2k5/8/3P4/8/4K3 w - - 0 1", "d3d4", "d4+"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4", "Qh4#"},
      // Not legal (the king walks into check; no piece there): no text.
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", ""},
      {START_FEN, "e3e4", ""},
  };
  for (const SanCase& c : cases) {
    Position pos{};
    readFen(pos, c.fen);
    Move m = legalMoveOfText(pos, c.move);
    if (m == 0) m = makeMove((c.move[1] - '1') * 8 + c.move[0] - 'a', (c.move[3] - '1') * 8 + c.move[2] - 'a');
    EXPECT_EQ(sanText(pos, m), c.san) << c.fen << " " << c.move;
  }
}

TEST(PgnWrite, TagsMoveNumbersCommentAndWrapping) {
  PgnGameText g;
  g.tags = {{"Event", "a \"quoted\" \\ name"}, {"Result", "0-1"}};
  g.firstMoveNumber = 12;
  g.blackStarts = true;
  for (int i = 0; i < 30; ++i) g.sans.push_back(i % 2 ? "Nf3" : "Nf6");
  g.sans.push_back("Qh4#");
  g.comment = "Black mates {really}";
  g.result = "0-1";
  const std::string text = pgnText(g);
  EXPECT_EQ(text.substr(0, text.find('\n')), "[Event \"a \\\"quoted\\\" \\\\ name\"]");
  std::string moves = text.substr(text.find("\n\n") + 2);
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves.substr(moves.size() - 2), "\n\n");
  for (char& c : moves)
    if (c == '\n') c = ' ';
  EXPECT_EQ(moves.rfind("12... Nf6 13. Nf3 Nf6 14. Nf3", 0), 0u) << moves;
  EXPECT_NE(moves.find("26. Nf3 Nf6 27. Nf3 Qh4# {Black mates (really)} 0-1"), std::string::npos) << moves;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 79u);
}

}  // namespace
