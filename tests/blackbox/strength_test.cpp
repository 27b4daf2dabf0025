// The playing-strength levels through the real programs: a level's choice pinned by its
// seed, the answers that come at once at the lowest level, and the top level that is full
// strength.

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

using bb::Engine;

using bb::now;

// Several moves of this middle game are close: a weak level has a real choice.
const char* const MIDDLEGAME =
    "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// The node count of the last info line among `lines` ("" when none has one).
std::string lastNodes(const std::vector<std::string>& lines) {
  std::string nodes;
  for (const std::string& line : lines) {
    const std::size_t at = line.find(" nodes ");
    if (line.rfind("info ", 0) == 0 && at != std::string::npos)
      nodes = line.substr(at + 7, line.find(' ', at + 7) - at - 7);
  }
  return nodes;
}

class Strength : public bb::EngineTest {
 protected:
  // The answer of a search at the given level and seed, and every line before it.
  std::string play(Engine& e, int elo, int seed, const char* go,
                   std::vector<std::string>* seen = nullptr) {
    e.send("setoption name UCI_LimitStrength value true");
    e.send("setoption name UCI_Elo value " + std::to_string(elo));
    e.send("setoption name Strength Seed value " + std::to_string(seed));
    e.send(MIDDLEGAME);
    e.send(go);
    std::string best;
    if (!e.waitFor("bestmove", &best, seen, 60000)) return "";
    return best;
  }
};
VARN_BOTH_ENGINES(Strength);

// The same seed and position give the same move, in a fresh process (with one thread or
// three) and after a new game in the same one; other seeds choose other moves, each one of
// the level's lines.
TEST_P(Strength, TheSameSeedAndPositionPinTheChoice) {
  std::set<std::string> moves;
  for (int seed = 1; seed <= 8; seed++) {
    SCOPED_TRACE(seed);
    Engine a(program()), b(program());
    std::vector<std::string> seen;
    const std::string first = play(a, 1200, seed, "go wtime 600000 btime 600000", &seen);
    ASSERT_FALSE(first.empty());
    std::vector<std::string> seenB, seenC;
    EXPECT_EQ(play(b, 1200, seed, "go wtime 600000 btime 600000", &seenB), first) << "a fresh process";
    // A level searches with one thread whatever "Threads" says (helpers would strengthen it):
    // the same move after the same nodes.
    Engine c(program());
    c.send("setoption name Threads value 3");
    EXPECT_EQ(play(c, 1200, seed, "go wtime 600000 btime 600000", &seenC), first) << "three threads";
    EXPECT_EQ(lastNodes(seenC), lastNodes(seenB)) << "three threads";
    c.send("quit");
    a.send("ucinewgame");
    a.send("setoption name Clear Hash");
    EXPECT_EQ(play(a, 1200, seed, "go wtime 600000 btime 600000"), first) << "a new game";
    // The move played is the first move of one of the lines shown (" pv <move> ").
    const std::string move = first.substr(9, first.find(' ', 9) - 9);
    bool shown = false;
    for (const std::string& line : seen) shown = shown || line.find(" pv " + move + " ") != std::string::npos;
    EXPECT_TRUE(shown) << first;
    moves.insert(move);
    a.send("quit");
    b.send("quit");
  }
  EXPECT_GE(moves.size(), 2u) << "the seed changes nothing";
}

// No waiting at a level: with a long clock the answer comes as soon as the level's nodes are
// searched, and during an infinite search "isready" and "stop" are answered at once.
TEST_P(Strength, TheLowestLevelAnswersAtOnce) {
  const double limit = std::getenv("VARN_SANITIZED") ? 0.5 : 0.1;  // seconds
  Engine e(program());
  e.send("isready");
  ASSERT_TRUE(e.waitFor("readyok"));
  double start = now();
  ASSERT_FALSE(play(e, 1200, 1, "go wtime 600000 btime 600000").empty());
  EXPECT_LT(now() - start, 2 * limit) << "a level searches its nodes, not the clock";
  e.send(MIDDLEGAME);
  e.send("go infinite");
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, nullptr, 300)) << "an infinite search waits for stop";
  start = now();
  e.send("isready");
  EXPECT_TRUE(e.waitFor("readyok"));
  EXPECT_LT(now() - start, limit) << "isready";
  start = now();
  e.send("stop");
  EXPECT_TRUE(e.waitFor("bestmove"));
  EXPECT_LT(now() - start, limit) << "stop";
  e.send("quit");
}

// The top level is full strength and a level set with the limit off changes nothing: the
// same nodes and move as the defaults.
TEST_P(Strength, TheTopLevelAndTheLimitOffAreFullStrength) {
  const std::vector<std::vector<std::string>> setups = {
      {},
      {"setoption name UCI_Elo value 1200"},
      {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 2200"},
  };
  std::vector<std::string> answers;
  for (const std::vector<std::string>& setup : setups) {
    Engine e(program());
    for (const std::string& line : setup) e.send(line);
    e.send(MIDDLEGAME);
    e.send("go depth 7");
    std::vector<std::string> seen;
    std::string best;
    ASSERT_TRUE(e.waitFor("bestmove", &best, &seen, 60000));
    std::string last;
    for (const std::string& line : seen)
      if (line.rfind("info depth", 0) == 0) last = line.substr(line.find(" nodes "));
    answers.push_back(last.substr(0, last.find(" nps ")) + " " + best);
    e.send("quit");
  }
  EXPECT_EQ(answers[1], answers[0]);
  EXPECT_EQ(answers[2], answers[0]);
}

}  // namespace
