// The search through the real programs: info lines and "bestmove", the time and stop rules,
// pondering, mate scores, and the bench's node signature in both word sizes.

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

using bb::Engine;

// The bench's total node count. It changes only with a deliberate change of the search (or
// of what it calls: move order, evaluation, table); update it knowingly, with the new figure
// in the commit message.
constexpr unsigned long long BENCH_SIGNATURE = 4176089ULL;

using bb::now;

// "info depth D time T nodes N score S nps P pv M1 M2 ... " (the variation ends in a blank).
const std::regex INFO_LINE(
    "info depth ([0-9]+) time [0-9]+ nodes [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) nps [0-9]+ pv ((?:[a-h][1-8][a-h][1-8][qnrb]? )*)");

struct Info {
  int depth;
  std::string score;
  std::string pv;  // the variation text, ending in a blank
};

std::string firstWord(const std::string& s) { return s.substr(0, s.find(' ')); }

class Search : public bb::EngineTest {
 protected:
  // Starts the program and waits until it is ready.
  void start(Engine& e) {
    ASSERT_TRUE(e.started()) << e.error();
    e.send("uci");
    ASSERT_TRUE(e.waitFor("uciok"));
    e.send("isready");
    ASSERT_TRUE(e.waitFor("readyok"));
  }

  // Sends the position and go lines and collects the info lines up to "bestmove"; returns
  // the "bestmove" line ("" on timeout). Every info line must have the fixed field order.
  std::string search(Engine& e, const std::string& position, const std::string& go,
                     std::vector<Info>* infos, int timeoutMs = 30000) {
    e.send(position);
    e.send(go);
    std::vector<std::string> seen;
    std::string best;
    if (!e.waitFor("bestmove", &best, &seen, timeoutMs)) return "";
    for (const std::string& line : seen) {
      if (line.rfind("info depth", 0) != 0) continue;
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, INFO_LINE)) << line;
      if (m.empty()) continue;
      infos->push_back({std::atoi(m[1].str().c_str()), m[2].str(), m[3].str()});
    }
    return best;
  }

  static void quit(Engine& e) {
    e.send("quit");
    EXPECT_EQ(e.wait(), 0);
  }
};
VARN_BOTH_ENGINES(Search);

TEST_P(Search, DepthOnePrintsOneInfoLineAndItsFirstMove) {
  Engine e(program());
  start(e);
  std::vector<Info> infos;
  const std::string best = search(e, "position startpos", "go depth 1", &infos);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].depth, 1);
  ASSERT_FALSE(infos[0].pv.empty());
  ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << best;
  EXPECT_EQ(firstWord(best.substr(9)), firstWord(infos[0].pv));
  EXPECT_TRUE(e.drainLines(200).empty());  // nothing after "bestmove"
  quit(e);
}

TEST_P(Search, DepthLimitedSearchesReportEveryIteration) {
  const struct {
    const char* position;
    const char* go;
    int depth;
  } cases[] = {
      {"position startpos", "go depth 5", 5},
      // Words the interpreter does not know are skipped, one token at a time.
      {"position startpos", "go seldepth e2e4 depth 3", 3},
      {"position startpos moves e2e4 e7e5 g1f3", "go depth 6", 6},
  };
  for (const auto& c : cases) {
    Engine e(program());
    start(e);
    std::vector<Info> infos;
    const std::string best = search(e, c.position, c.go, &infos);
    ASSERT_FALSE(infos.empty()) << c.go;
    // Iteration lines 1..depth in order; from iteration 5 on new best root moves are
    // reported too, so depths never go down.
    int expected = 1;
    for (const Info& i : infos) {
      EXPECT_GE(i.depth, expected - 1) << c.go;
      if (i.depth == expected) ++expected;
    }
    EXPECT_EQ(expected, c.depth + 1) << c.go;
    EXPECT_EQ(infos.back().depth, c.depth);
    EXPECT_EQ(firstWord(best.substr(9)), firstWord(infos.back().pv)) << best;
    // The ponder move is the second move of the final variation when it has one.
    std::istringstream pv(infos.back().pv);
    std::string first, second;
    pv >> first >> second;
    if (!second.empty()) {
      EXPECT_EQ(best, "bestmove " + first + " ponder " + second);
    }
    quit(e);
  }
}

TEST_P(Search, InfiniteSearchAnswersIsreadyAndStopsPromptly) {
  Engine e(program());
  start(e);
  e.send("position startpos");
  e.send("go infinite");
  std::vector<std::string> seen;
  // Still searching after a while; "isready" is answered from inside the search.
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, &seen, 500));
  e.send("isready");
  EXPECT_TRUE(e.waitFor("readyok", nullptr, &seen, 2000));
  const double t0 = now();
  e.send("stop");
  std::string best;
  ASSERT_TRUE(e.waitFor("bestmove", &best, &seen, 3000));
  EXPECT_LT(now() - t0, 1.0);
  EXPECT_TRUE(std::regex_match(best, std::regex("bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?")))
      << best;
  quit(e);
}

TEST_P(Search, MovetimeIsATargetWithinItsDeadline) {
  Engine e(program());
  start(e);
  e.send("position startpos moves d2d4 d7d5 c2c4");
  const double t0 = now();
  e.send("go movetime 500");
  std::string best;
  ASSERT_TRUE(e.waitFor("bestmove", &best, nullptr, 5000));
  const double t = now() - t0;
  // Past 65 % of the budget after an iteration at the earliest, and out by 490 ms after
  // "go" (the move time less its reserve). The upper bound leaves room for a loaded machine,
  // more for a sanitized program, but not for a search that runs on to the later marks
  // (1.25 s, 2 s).
  const double slack = std::getenv("VARN_SANITIZED") ? 0.4 : 0.15;
  EXPECT_GT(t, 0.3);
  EXPECT_LT(t, 0.5 + slack);
  quit(e);
}

// With a clock or a move time on the "go" line the answer comes in time whatever sets the
// budget: a depth the search could not reach for minutes, or pondering past the clock (our
// clock starts at "ponderhit").
TEST_P(Search, ClockAndMovetimeBoundEveryTimedSearch) {
  for (const char* go : {"go wtime 1000 btime 1000 depth 40", "go movetime 300 depth 40"}) {
    Engine e(program());
    start(e);
    e.send("position startpos");
    e.send(go);
    EXPECT_TRUE(e.waitFor("bestmove", nullptr, nullptr, 5000)) << go;
    quit(e);
  }
  Engine e(program());
  start(e);
  e.send("position startpos moves e2e4");
  e.send("go ponder wtime 500 btime 500 depth 40");
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, nullptr, 1500)) << "the clock runs only after ponderhit";
  e.send("ponderhit");
  EXPECT_TRUE(e.waitFor("bestmove", nullptr, nullptr, 5000));
  quit(e);
}

// The first search after a large "Hash" keeps its deadline: the table is cleared when it is
// allocated, where no clock runs, not inside the search. A reply without an info line is a
// move that was never searched.
TEST_P(Search, FirstSearchAfterALargeTableAnswersInTimeWithASearchedMove) {
  Engine e(program());
  start(e);
  e.send("setoption name Hash value 1024");
  ASSERT_TRUE(e.waitFor("info string Hash table size is now 1024 meg", nullptr, nullptr, 20000));
  e.send("isready");
  ASSERT_TRUE(e.waitFor("readyok", nullptr, nullptr, 20000));
  std::vector<Info> infos;
  const double t0 = now();
  const std::string best = search(e, "position startpos", "go movetime 40", &infos, 5000);
  const double t = now() - t0;
  EXPECT_FALSE(infos.empty()) << best;
  EXPECT_LT(t, 0.04 + (std::getenv("VARN_SANITIZED") ? 0.5 : 0.2));
  quit(e);
}

// A short limit still searches: every search with time left finishes its first iteration,
// and a short move time keeps most of itself (the reserve is at most a fifth of it). The
// last case has no time left at all: the first legal move at once.
TEST_P(Search, ShortLimitsStillSearch) {
  const char* mateInOne = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  const struct {
    const char* go;
    const char* best;
  } cases[] = {
      {"go movetime 1", "bestmove a1a8"},
      {"go movetime 2", "bestmove a1a8"},
      {"go movetime 10", "bestmove a1a8"},
      {"go wtime 30 btime 30", "bestmove a1a8"},
      {"go wtime 5 btime 5 winc 0 binc 0", "bestmove a1a8"},
      {"go wtime 0 btime 1000", "bestmove a1a2"},
  };
  Engine e(program());
  start(e);
  for (const auto& c : cases) {
    std::vector<Info> infos;
    EXPECT_EQ(search(e, mateInOne, c.go, &infos, 5000), c.best) << c.go;
  }
  // In a position without a quick mate the iterations go on: more than the first, and out
  // by the move time plus a generous margin for a loaded machine.
  std::vector<Info> infos;
  const double t0 = now();
  search(e, "position startpos", "go movetime 10", &infos, 5000);
  const double t = now() - t0;
  EXPECT_GE(infos.size(), std::getenv("VARN_SANITIZED") ? 1u : 2u);
  EXPECT_LT(t, 0.01 + (std::getenv("VARN_SANITIZED") ? 0.5 : 0.2));
  quit(e);
}

// The first iteration has a bound of its own: boards full of queens make it take seconds
// (half a second for the first root move alone in the first position), and a clock of a
// twentieth of a second must still be kept, with a searched move where one has its score
// in time and the first legal move where none has.
TEST_P(Search, FirstIterationKeepsTheClock) {
  const struct {
    const char* fen;
    const char* go;
    double clock;  // seconds
  } cases[] = {
      {"1k6/8/2QqQqQq/2qQqQqQ/2QqQqQ1/3q4/8/6K1 w - - 0 1", "go wtime 50 btime 50", 0.05},
      {"1k6/8/2QqQqQq/2qQqQqQ/2QqQqQ1/3q4/8/6K1 w - - 0 1", "go movetime 100", 0.1},
      {"r3QR2/4q3/2q2N1k/Qq3r2/qQ5K/8/n4Q2/7B b - - 0 1", "go wtime 100 btime 100", 0.1},
  };
  Engine e(program());
  start(e);
  for (const auto& c : cases) {
    e.send(std::string("position fen ") + c.fen);
    ASSERT_TRUE(e.waitFor("info string fen")) << c.fen;
    const double t0 = now();
    e.send(c.go);
    std::string best;
    ASSERT_TRUE(e.waitFor("bestmove", &best, nullptr, 10000)) << c.go;
    const double t = now() - t0;
    EXPECT_TRUE(bb::playsLegalMove(c.fen, best)) << c.fen << ": " << best;
    // The margin is a loaded machine's and a sanitized program's; before the bound these
    // took 0.4 to 6 seconds.
    EXPECT_LT(t, c.clock + (std::getenv("VARN_SANITIZED") ? 0.15 : 0.05)) << c.fen << " " << c.go;
  }
  quit(e);
}

// "stop" and "quit" written together, as client libraries close an analysis: the lines act
// in the order sent, so the answer to the stop comes before the exit.
TEST_P(Search, StopThenQuitAnswersBeforeTheExit) {
  for (const char* go : {"go infinite", "go ponder", "go movetime 5000"}) {
    Engine e(program());
    start(e);
    e.send("position startpos");
    e.send(go);
    EXPECT_FALSE(e.waitFor("bestmove", nullptr, nullptr, 300)) << go;
    e.sendRaw("stop\nquit\n");
    EXPECT_TRUE(e.waitFor("bestmove", nullptr, nullptr, 3000)) << go;
    EXPECT_EQ(e.wait(2000), 0) << go;
  }
}

TEST_P(Search, StopInsideAnIterationKeepsTheFinishedIterationsReply) {
  // The search reads one input line every 65536 node entries, so 28 empty lines after the
  // "go" put the "stop" at a fixed point of the search: inside iteration 12, after it has
  // reported its first root move (the best move of iteration 11) with another reply.
  Engine e(program());
  start(e);
  e.sendRaw("position fen r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18\n"
            "go infinite\n" + std::string(28, '\n') + "stop\n");
  std::vector<std::string> seen;
  std::string best;
  ASSERT_TRUE(e.waitFor("bestmove", &best, &seen, 60000));
  std::vector<Info> infos;
  for (const std::string& line : seen) {
    std::smatch m;
    if (std::regex_match(line, m, INFO_LINE))
      infos.push_back({std::atoi(m[1].str().c_str()), m[2].str(), m[3].str()});
  }
  ASSERT_GE(infos.size(), 2u);
  const Info& stopped = infos.back();
  const Info& finished = infos[infos.size() - 2];
  std::istringstream a(stopped.pv), b(finished.pv);
  std::string stoppedBest, stoppedReply, finishedBest, finishedReply;
  a >> stoppedBest >> stoppedReply;
  b >> finishedBest >> finishedReply;
  // The fixture: the stop must still land where described, or it shows nothing.
  ASSERT_EQ(stopped.depth, 12) << "the stop now lands elsewhere: adjust the padding";
  ASSERT_EQ(finished.depth, 11) << "the stop now lands elsewhere: adjust the padding";
  ASSERT_EQ(stoppedBest, finishedBest);
  ASSERT_NE(stoppedReply, finishedReply);
  EXPECT_EQ(best, "bestmove " + finishedBest + " ponder " + finishedReply);
  quit(e);
}

TEST_P(Search, PonderWaitsForPonderhitAndStop) {
  Engine e(program());
  start(e);
  e.send("position startpos moves e2e4 e7e5");
  e.send("go ponder wtime 600000 btime 600000");
  std::vector<std::string> seen;
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, &seen, 400));
  // After "ponderhit" the search goes on under the clock (here a 15-second budget).
  e.send("ponderhit");
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, &seen, 400));
  e.send("stop");
  std::string best;
  ASSERT_TRUE(e.waitFor("bestmove", &best, &seen, 3000));
  EXPECT_TRUE(std::regex_match(best, std::regex("bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]")))
      << best;
  quit(e);
}

TEST_P(Search, SearchesThatEndByThemselves) {
  // A mate ends the iterations. While pondering the answer waits for "ponderhit"; an
  // infinite search waits for "stop".
  const char* mateInOne = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  {
    Engine e(program());
    start(e);
    e.send(mateInOne);
    e.send("go ponder");
    std::vector<std::string> seen;
    EXPECT_FALSE(e.waitFor("bestmove", nullptr, &seen, 500));
    e.send("ponderhit");
    std::string best;
    ASSERT_TRUE(e.waitFor("bestmove", &best, &seen, 2000));
    EXPECT_EQ(best, "bestmove a1a8");
    quit(e);
  }
  {
    Engine e(program());
    start(e);
    e.send(mateInOne);
    e.send("go infinite");
    std::vector<std::string> seen;
    EXPECT_FALSE(e.waitFor("bestmove", nullptr, &seen, 500));
    e.send("stop");
    std::string best;
    EXPECT_TRUE(e.waitFor("bestmove", &best, &seen, 2000));
    EXPECT_EQ(best, "bestmove a1a8");
    quit(e);
  }
}

TEST_P(Search, QuitDuringASearchEndsAtOnce) {
  Engine e(program());
  start(e);
  e.send("position startpos");
  e.send("go infinite");
  EXPECT_FALSE(e.waitFor("bestmove", nullptr, nullptr, 300));
  e.send("quit");
  EXPECT_EQ(e.wait(2000), 0);
  for (const std::string& line : e.drainLines(100)) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
}

TEST_P(Search, MateScores) {
  const struct {
    const char* fen;
    const char* score;
    const char* best;  // "" when any move will do
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "mate 1", "a1a8"},
      {"7k/8/8/8/8/8/1R6/R5K1 w - - 0 1", "mate 2", ""},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "mate 3", ""},
  };
  for (const auto& c : cases) {
    Engine e(program());
    start(e);
    std::vector<Info> infos;
    const std::string best = search(e, std::string("position fen ") + c.fen, "go depth 6", &infos);
    ASSERT_FALSE(infos.empty()) << c.fen;
    EXPECT_EQ(infos.back().score, c.score) << c.fen;
    if (*c.best) {
      EXPECT_EQ(best, std::string("bestmove ") + c.best) << c.fen;
    }
    quit(e);
  }
}

// A root without a legal move answers one line with the result ("mate 0": the side to move
// is mated) and the null move, whatever the "go"; an infinite or ponder "go" only when
// "stop" (or "ponderhit") releases it.
TEST_P(Search, RootsWithoutMoves) {
  const struct {
    const char* fen;
    const char* info;
  } roots[] = {
      {"rnbqkbnr/ppppp2p/5p2/6pQ/3PP3/8/PPP2PPP/RNB1KBNR b KQkq - 1 3", "info depth 0 score mate 0"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},  // stalemate
  };
  const struct {
    const char* go;
    const char* release;  // "" when the answer comes by itself
  } gos[] = {
      {"go depth 6", ""},         {"go wtime 1000 btime 1000", ""}, {"go movetime 200", ""},
      {"go infinite", "stop"},    {"go ponder", "stop"},            {"go ponder", "ponderhit"},
  };
  for (const auto& r : roots) {
    Engine e(program());
    start(e);
    e.send(std::string("position fen ") + r.fen);
    ASSERT_TRUE(e.waitFor("info string fen"));
    for (const auto& g : gos) {
      e.send(g.go);
      std::vector<std::string> seen;
      if (*g.release) {
        EXPECT_FALSE(e.waitFor("bestmove", nullptr, &seen, 500)) << r.fen << " " << g.go;
        e.send(g.release);
      }
      EXPECT_TRUE(e.waitFor("bestmove", nullptr, &seen, 5000)) << r.fen << " " << g.go;
      EXPECT_EQ(seen, (std::vector<std::string>{r.info, "bestmove 0000"})) << r.fen << " " << g.go;
    }
    quit(e);
  }
}

// The node signature: both programs search the bench positions with the same node counts
// and the same moves, and the total is the stored figure; the shipped default personality
// (the compiled-in weights written out) gives the same figure.
TEST(SearchBench, SignatureIsTheStoredFigureInBothWordSizes) {
  const std::vector<std::string> personalities = {"", std::string(VARN_PERSONALITIES) + "/default.txt"};
  for (const std::string& personality : personalities) {
    std::vector<std::string> args = {"bench", "-f", std::string(VARN_TEST_DATA) + "/search/bench.txt"};
    if (!personality.empty()) args.insert(args.end(), {"-personality", personality});
    args.insert(args.end(), {bb::programPath("varn64"), bb::programPath("varn32")});
    Engine tool(bb::programPath("varn-tool"), args);
    ASSERT_TRUE(tool.started()) << tool.error();
    std::vector<std::string> seen;
    std::string signature;
    const bool found = tool.waitFor("signature ", &signature, &seen, 120000);
    std::string all;
    for (const std::string& s : seen) all += s + "\n";
    ASSERT_TRUE(found) << personality << "\n" << all << tool.readStderr(1000);
    EXPECT_EQ(tool.wait(), 0);
    EXPECT_EQ(std::strtoull(signature.c_str() + 10, nullptr, 10), BENCH_SIGNATURE) << personality << "\n" << all;
  }
}

// The engine's own bench, as OpenBench runs it: the built-in positions, the signature on the
// last line with the speed, status 0; options may follow the word, anything else is refused.
TEST_P(Search, BenchOnTheCommandLinePrintsTheSignature) {
  Engine e(program(), {"bench"});
  ASSERT_TRUE(e.started()) << e.error();
  std::vector<std::string> lines;
  std::string line;
  while (e.readLine(line, 120000)) lines.push_back(line);
  EXPECT_EQ(e.wait(), 0);
  ASSERT_GE(lines.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines.back(), m, std::regex("([0-9]+) nodes [0-9]+ nps"))) << lines.back();
  EXPECT_EQ(std::strtoull(m[1].str().c_str(), nullptr, 10), BENCH_SIGNATURE);

  Engine withOption(program(), {"bench", "-hd1", "10"});
  ASSERT_TRUE(withOption.started());
  EXPECT_EQ(withOption.wait(120000), 0);
  Engine stray(program(), {"bench", "5"});
  ASSERT_TRUE(stray.started());
  EXPECT_EQ(stray.wait(), 255);
  EXPECT_NE(stray.readStderr().find("option expected at argument 2"), std::string::npos);
}

}  // namespace
