// The "Threads" option through the real programs: searches with helper threads answer a legal
// move under every kind of limit, "stop" and "quit" reach every thread at once, and one
// thread is the engine as it always was.

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

using bb::Engine;

using bb::now;

class Threads : public bb::EngineTest {
 protected:
  void start(Engine& e, int threads) {
    ASSERT_TRUE(e.started()) << e.error();
    e.send("uci");
    ASSERT_TRUE(e.waitFor("uciok"));
    if (threads > 0) e.send("setoption name Threads value " + std::to_string(threads));
    e.send("isready");
    ASSERT_TRUE(e.waitFor("readyok"));
  }

  // The engine's own move reading tells whether the answer is a legal move of the position:
  // a move it cannot make is reported ("info string move ..."), a legal one gives the fen.
  static void expectLegal(Engine& e, const std::string& position, const std::string& best) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(best, m, std::regex("bestmove ([a-h][1-8][a-h][1-8][qrbn]?)( ponder [a-h][1-8][a-h][1-8][qrbn]?)?")))
        << best;
    const std::string withMoves = position.find(" moves ") == std::string::npos ? position + " moves" : position;
    e.send(withMoves + " " + m[1].str());
    std::string reply;
    ASSERT_TRUE(e.waitFor("info string", &reply));
    EXPECT_EQ(reply.rfind("info string fen = ", 0), 0u) << position << ": " << best << ": " << reply;
  }
};
VARN_BOTH_ENGINES(Threads);

TEST_P(Threads, FourThreadsAnswerALegalMoveUnderEveryLimit) {
  struct Limit {
    const char* go;
    const char* release;  // sent after 300 ms, or nullptr: the search ends by itself
  };
  const Limit limits[] = {
      {"go depth 8", nullptr},
      {"go movetime 300", nullptr},
      {"go wtime 3000 btime 3000 winc 50 binc 50", nullptr},
      {"go infinite", "stop"},
      {"go ponder wtime 2000 btime 2000", "ponderhit"},
      {"go ponder", "stop"},
  };
  const char* positions[] = {
      "position startpos moves e2e4 c7c5 g1f3",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  Engine e(program());
  start(e, 4);
  for (const char* position : positions)
    for (const Limit& l : limits) {
      e.send(position);
      e.send(l.go);
      std::vector<std::string> seen;
      if (l.release) {
        EXPECT_FALSE(e.waitFor("bestmove", nullptr, &seen, 300)) << position << " " << l.go;
        e.send(l.release);
      }
      std::string best;
      ASSERT_TRUE(e.waitFor("bestmove", &best, &seen, 30000)) << position << " " << l.go;
      expectLegal(e, position, best);
    }
  e.send("quit");
  EXPECT_EQ(e.wait(), 0);
}

TEST_P(Threads, StopAndQuitReachEveryThreadAtOnce) {
  Engine e(program());
  start(e, 4);
  e.send("position startpos moves d2d4");
  e.send("go infinite");
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, nullptr, 500));
  double t0 = now();
  e.send("stop");
  std::string best;
  ASSERT_TRUE(e.waitFor("bestmove", &best, nullptr, 3000));
  EXPECT_LT(now() - t0, 1.0);
  expectLegal(e, "position startpos moves d2d4", best);

  // Fewer threads between searches, then "quit" while they search: the process ends at once
  // and answers nothing.
  e.send("setoption name Threads value 3");
  e.send("position startpos");
  e.send("go infinite");
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, nullptr, 500));
  t0 = now();
  e.send("quit");
  EXPECT_EQ(e.wait(3000), 0);
  EXPECT_LT(now() - t0, 1.0);
  for (const std::string& line : e.drainLines(100)) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
}

// "Threads" 1 is the engine of one thread: a fresh process searches exactly the same nodes
// with the option set as without it, also when more threads were set before it.
TEST_P(Threads, OneThreadIsTheSingleThreadEngine) {
  auto lastInfo = [&](const std::vector<std::string>& setup) {
    Engine e(program());
    start(e, 0);
    for (const std::string& line : setup) e.send(line);
    e.send("position startpos moves e2e4 e7e5 g1f3");
    e.send("go depth 9");
    std::vector<std::string> seen;
    EXPECT_TRUE(e.waitFor("bestmove", nullptr, &seen, 60000));
    e.send("quit");
    EXPECT_EQ(e.wait(), 0);
    std::string info;
    for (const std::string& line : seen)
      if (line.rfind("info depth", 0) == 0) info = std::regex_replace(line, std::regex(" (time|nps) [0-9]+"), "");
    return info;
  };
  const std::string plain = lastInfo({});
  ASSERT_NE(plain, "");
  EXPECT_EQ(lastInfo({"setoption name Threads value 1"}), plain);
  EXPECT_EQ(lastInfo({"setoption name Threads value 4", "setoption name Threads value 1"}), plain);
}

TEST_P(Threads, TheOptionIsDeclaredAndOutOfRangeValuesTakeTheNearestEnd) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("uci");
  std::vector<std::string> seen;
  ASSERT_TRUE(e.waitFor("uciok", nullptr, &seen));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "option name Threads type spin default 1 min 1 max 256"),
            seen.end());
  // One reply each, as for the other spin options; each count still searches. The 32-bit
  // program's address space holds 64 threads, and it says so when more are asked for.
  const std::string limit32 = "info string only 64 of 256 threads could be started";
  const struct {
    const char* value;
    const char* reply;
  } cases[] = {
      {"0", "info string Threads must be 1 to 256, 0 taken as 1"},
      {"-3", "info string Threads must be 1 to 256, -3 taken as 1"},
      {"1000", "info string Threads must be 1 to 256, 1000 taken as 256"},
      {"x", "info string Threads must be 1 to 256, x taken as 1"},
      {"2", "info string Threads is now 2"},
      {"2", "info string Threads is now 2"},  // the same count again keeps its helpers
  };
  for (const auto& c : cases) {
    e.send(std::string("setoption name Threads value ") + c.value);
    e.send("go depth 4");
    std::vector<std::string> lines;
    EXPECT_TRUE(e.waitFor("bestmove", nullptr, &lines, 30000)) << c.value;
    std::vector<std::string> replies;
    for (const std::string& line : lines)
      if (line.rfind("info string", 0) == 0) replies.push_back(line);
    std::vector<std::string> expected = {c.reply};
    if (!is64() && std::string(c.value) == "1000") expected.push_back(limit32);
    EXPECT_EQ(replies, expected) << c.value;
  }
  e.send("quit");
  EXPECT_EQ(e.wait(), 0);
}

}  // namespace
