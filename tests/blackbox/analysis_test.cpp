// Analysis through the real programs: MultiPV, "go nodes", "go mate", "go searchmoves",
// deepening past a mate, Clear Hash and Move Overhead, and the defaults that leave the
// engine as it was. One table of cases; each case runs on varn64 and varn32 at once (the
// mate in nine takes seconds).

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

using bb::Engine;

using bb::now;

bool sanitized() { return std::getenv("VARN_SANITIZED") != nullptr; }

// What one program answered to a case's "go".
struct Answer {
  std::string program;
  std::vector<std::string> lines;  // every output line after "go", "bestmove" included
  std::string best;                // the "bestmove" line
  double seconds = 0;              // from "go" to "bestmove" (read after the other program's)
  double afterRelease = 0;         // from the release line to "bestmove"
  std::string err;                 // standard error, read after "quit"
};

// An "info depth" line taken apart.
struct Info {
  int depth = -1;
  int multipv = 0;  // 0: no "multipv" word
  unsigned long long nodes = 0;
  std::string score;               // "cp N" or "mate N"
  std::vector<std::string> pv;
};

// The value after " key " in line, "" when absent.
std::string word(const std::string& line, const std::string& key) {
  const std::string k = " " + key + " ";
  const std::size_t at = line.find(k);
  if (at == std::string::npos) return "";
  const std::size_t start = at + k.size();
  return line.substr(start, line.find(' ', start) - start);
}

std::vector<Info> infos(const Answer& a) {
  std::vector<Info> out;
  for (const std::string& line : a.lines) {
    if (line.rfind("info depth ", 0) != 0) continue;
    Info i;
    i.depth = std::atoi(word(line, "depth").c_str());
    i.multipv = std::atoi(word(line, "multipv").c_str());
    i.nodes = std::strtoull(word(line, "nodes").c_str(), nullptr, 10);
    const std::string kind = word(line, "score");
    i.score = kind + " " + word(line, kind);
    const std::size_t pv = line.find(" pv ");
    if (pv != std::string::npos) {
      std::istringstream moves(line.substr(pv + 4));
      for (std::string m; moves >> m;) i.pv.push_back(m);
    }
    out.push_back(i);
  }
  return out;
}

// A score as a number that orders like the scores: mates beyond every centipawn score.
int rank(const std::string& score) {
  const int n = std::atoi(score.c_str() + score.find(' ') + 1);
  if (score.rfind("mate ", 0) != 0) return n;
  return n > 0 ? 100000 - n : -100000 - n;
}

// The first word after "bestmove ", and the ponder move ("" when none).
std::string bestMove(const Answer& a) { return word(" " + a.best + " ", "bestmove"); }
std::string ponderMove(const Answer& a) { return word(a.best + " ", "ponder"); }

// The lines of the last iteration of a MultiPV search: the info lines from the last
// "multipv 1" on.
std::vector<Info> lastLines(const Answer& a) {
  std::vector<Info> all = infos(a), out;
  for (const Info& i : all) {
    if (i.multipv == 1) out.clear();
    out.push_back(i);
  }
  return out;
}

// The node count of the last info line of a fresh process's search.
unsigned long long freshNodes(const std::string& program, const std::string& position,
                              const std::string& go) {
  Engine e(bb::programPath(program));
  e.send(position);
  e.send(go);
  std::vector<std::string> seen;
  if (!e.waitFor("bestmove", nullptr, &seen, 60000)) return 0;
  e.send("quit");
  e.wait();
  Answer a;
  a.lines = seen;
  const std::vector<Info> i = infos(a);
  return i.empty() ? 0 : i.back().nodes;
}

struct Case {
  const char* what;
  // Lines sent before the "go" (a "go" among them is waited for), then "isready".
  std::vector<std::string> before;
  std::string go;
  // A release: sent after releaseAfterMs, when the search must still be running.
  const char* release;
  int releaseAfterMs;
  int timeoutMs;
  bool heavy;  // too slow for the sanitized programs
  std::function<void(const Answer&)> check;
};

const char* const MIDDLEGAME =
    "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
const char* const MATE_IN_ONE = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const char* const MATE_IN_TWO = "position fen 7k/8/8/8/8/8/1R6/R5K1 w - - 0 1";
// Rxd5 wins the queen; the king moves do not.
const char* const QUEEN_HANGS = "position fen 4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1";
const char* const CLEAR_HASH_ROOT =
    "position fen r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16";

// The searches of the nodes cases end within 1 % or 1024 nodes of the count.
std::function<void(const Answer&)> stopsNear(unsigned long long n) {
  return [n](const Answer& a) {
    const std::vector<Info> i = infos(a);
    ASSERT_FALSE(i.empty());
    const long long off = (long long)i.back().nodes - (long long)n;
    EXPECT_LE(std::llabs(off), std::max(1024LL, (long long)n / 100)) << i.back().nodes;
    EXPECT_EQ(bestMove(a), i.back().pv.at(0)) << "the last line is the move played";
  };
}

std::function<void(const Answer&)> mateFound(const char* score) {
  return [score](const Answer& a) {
    const std::vector<Info> i = infos(a);
    ASSERT_FALSE(i.empty());
    EXPECT_EQ(i.back().score, score);
    EXPECT_EQ(bestMove(a), i.back().pv.at(0));
  };
}

// Only moves of `allowed` at the root, in every line and the answer; with MultiPV, `lines`
// lines in the last iteration (0: one line, no multipv word).
std::function<void(const Answer&)> playsOnly(std::set<std::string> allowed, std::size_t lines) {
  return [allowed, lines](const Answer& a) {
    for (const Info& i : infos(a)) EXPECT_EQ(allowed.count(i.pv.at(0)), 1u) << i.pv.at(0);
    EXPECT_EQ(allowed.count(bestMove(a)), 1u) << a.best;
    if (lines > 0) {
      EXPECT_EQ(lastLines(a).size(), lines);
    }
  };
}

const Case CASES[] = {
    {"the defaults: one line, no multipv word", {"position startpos"}, "go depth 5", nullptr, 0,
     10000, false,
     [](const Answer& a) {
       const std::vector<Info> i = infos(a);
       ASSERT_FALSE(i.empty());
       for (const std::string& line : a.lines) {
         EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
       }
       EXPECT_EQ(i.back().depth, 5);
       EXPECT_EQ(bestMove(a), i.back().pv.at(0));
     }},
    {"MultiPV 3: three moves, best first, the answer line 1's",
     {"setoption name MultiPV value 3", MIDDLEGAME}, "go depth 7", nullptr, 0, 20000, false,
     [](const Answer& a) {
       const std::vector<Info> last = lastLines(a);
       ASSERT_EQ(last.size(), 3u);
       std::set<std::string> first;
       for (int k = 0; k < 3; k++) {
         EXPECT_EQ(last[k].multipv, k + 1);
         EXPECT_EQ(last[k].depth, 7);
         first.insert(last[k].pv.at(0));
         if (k > 0) {
           EXPECT_LE(rank(last[k].score), rank(last[k - 1].score));
         }
       }
       EXPECT_EQ(first.size(), 3u) << "three different moves";
       EXPECT_EQ(bestMove(a), last[0].pv.at(0));
       ASSERT_GE(last[0].pv.size(), 2u);
       EXPECT_EQ(ponderMove(a), last[0].pv[1]);
       for (const Info& i : infos(a)) EXPECT_GE(i.multipv, 1) << "every line numbered";
     }},
    {"MultiPV 5 with two legal moves: two lines",
     {"setoption name MultiPV value 5", "position fen 7k/8/8/8/8/8/r7/4K3 w - - 0 1"},
     "go depth 4", nullptr, 0, 10000, false, playsOnly({"e1d1", "e1f1"}, 2)},
    {"MultiPV 4 at a stalemate root: the one line and the null move",
     {"setoption name MultiPV value 4", "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"},
     "go depth 5", nullptr, 0, 10000, false,
     [](const Answer& a) {
       EXPECT_EQ(a.lines, (std::vector<std::string>{"info depth 0 score cp 0", "bestmove 0000"}));
     }},
    {"MultiPV 3 stopped: the answer is line 1 of a finished iteration",
     {"setoption name MultiPV value 3", MIDDLEGAME}, "go infinite", "stop", 700, 10000, false,
     [](const Answer& a) {
       const std::vector<Info> last = lastLines(a);
       ASSERT_FALSE(last.empty());
       EXPECT_EQ(bestMove(a), last[0].pv.at(0));
     }},
    {"go nodes 5000", {MIDDLEGAME}, "go nodes 5000", nullptr, 0, 10000, false, stopsNear(5000)},
    {"go nodes 200000", {MIDDLEGAME}, "go nodes 200000", nullptr, 0, 30000, false,
     stopsNear(200000)},
    {"go nodes 30000 with MultiPV 2", {"setoption name MultiPV value 2", MIDDLEGAME},
     "go nodes 30000", nullptr, 0, 10000, false, stopsNear(30000)},
    {"go mate 2 on a mate in two", {MATE_IN_TWO}, "go mate 2", nullptr, 0, 10000, false,
     mateFound("mate 2")},
    // The first mate found here is in nine (a mate in eight exists): enough for "go mate 9".
    {"go mate 9 on a mate found as nine", {"position fen 8/4P3/5k2/8/8/8/P7/6K1 w - - 0 1"},
     "go mate 9", nullptr, 0, 30000, false, mateFound("mate 9")},
    {"go mate 9 on a mate in nine", {"position fen 8/8/4N3/8/5K2/5B1k/8/8 w - - 0 1"},
     "go mate 9", nullptr, 0, 180000, true, mateFound("mate 9")},
    {"go mate 1 on a mate in two: no answer before stop", {MATE_IN_TWO}, "go mate 1", "stop", 700,
     10000, false, mateFound("mate 2")},
    {"unrestricted, the queen is taken", {QUEEN_HANGS}, "go depth 6", nullptr, 0, 10000, false,
     [](const Answer& a) { EXPECT_EQ(bestMove(a), "d2d5"); }},
    {"searchmoves: a listed move, the illegal one skipped", {QUEEN_HANGS},
     "go depth 6 searchmoves e1e2 e1f1 e1e5", nullptr, 0, 10000, false,
     [](const Answer& a) {
       playsOnly({"e1e2", "e1f1"}, 0)(a);
       EXPECT_NE(a.err.find("searchmoves: e1e5 is not a move the search plays here, skipped"),
                 std::string::npos) << a.err;
     }},
    {"searchmoves with MultiPV 3: the two listed", {"setoption name MultiPV value 3", QUEEN_HANGS},
     "go searchmoves d2a2 e1d1 depth 5", nullptr, 0, 10000, false, playsOnly({"d2a2", "e1d1"}, 2)},
    {"searchmoves with no legal move: every move", {QUEEN_HANGS}, "go searchmoves e1e3 depth 6",
     nullptr, 0, 10000, false,
     [](const Answer& a) {
       EXPECT_EQ(bestMove(a), "d2d5");
       EXPECT_NE(a.err.find("every move searched"), std::string::npos) << a.err;
     }},
    {"a depth search ends at the first mate", {MATE_IN_ONE}, "go depth 30", nullptr, 0, 10000, false,
     [](const Answer& a) {
       ASSERT_EQ(infos(a).size(), 1u);
       EXPECT_EQ(a.best, "bestmove a1a8");
     }},
    {"go infinite deepens past the mate until stop", {MATE_IN_ONE}, "go infinite", "stop", 700,
     10000, false,
     [](const Answer& a) {
       const std::vector<Info> i = infos(a);
       ASSERT_GE(i.size(), 3u);
       EXPECT_GE(i.back().depth, 3);
       EXPECT_EQ(i.back().score, "mate 1");
       EXPECT_EQ(a.best, "bestmove a1a8");
     }},
    {"pondering deepens past the mate, ponderhit answers at once", {MATE_IN_ONE}, "go ponder",
     "ponderhit", 700, 10000, false,
     [](const Answer& a) {
       EXPECT_GE(infos(a).back().depth, 3);
       EXPECT_EQ(a.best, "bestmove a1a8");
       EXPECT_LT(a.afterRelease, sanitized() ? 2.0 : 0.5);
     }},
    {"Clear Hash: a fresh process's count",
     {"position startpos", "go depth 8", "setoption name Clear Hash", CLEAR_HASH_ROOT},
     "go depth 8", nullptr, 0, 30000, false,
     [](const Answer& a) {
       EXPECT_EQ(infos(a).back().nodes, freshNodes(a.program, CLEAR_HASH_ROOT, "go depth 8"));
     }},
    {"without Clear Hash the count differs (the fixture shows something)",
     {"position startpos", "go depth 8", CLEAR_HASH_ROOT}, "go depth 8", nullptr, 0, 30000, false,
     [](const Answer& a) {
       EXPECT_NE(infos(a).back().nodes, freshNodes(a.program, CLEAR_HASH_ROOT, "go depth 8"));
     }},
    // A depth out of reach: the answer limit (the clock less its reserve) ends the search.
    {"Move Overhead 800: a 1 s clock answers as a 0.2 s one",
     {"setoption name Move Overhead value 800", "position startpos"},
     "go depth 60 wtime 1000 btime 1000", nullptr, 0, 10000, false,
     [](const Answer& a) { EXPECT_LT(a.seconds, 0.19 + (sanitized() ? 0.4 : 0.25)); }},
    {"without it the same clock answers after most of a second", {"position startpos"},
     "go depth 60 wtime 1000 btime 1000", nullptr, 0, 10000, false,
     [](const Answer& a) { EXPECT_GT(a.seconds, 0.8); }},
};

// Starts the program, sends the case's lines, and waits until it is ready. The first
// "isready" comes before them: it sets up the start position.
bool prepare(Engine& e, const Case& c) {
  if (!e.started()) return false;
  e.send("isready");
  if (!e.waitFor("readyok")) return false;
  for (const std::string& line : c.before) {
    e.send(line);
    if (line.rfind("go", 0) == 0 && !e.waitFor("bestmove", nullptr, nullptr, 60000)) return false;
  }
  e.send("isready");
  return e.waitFor("readyok", nullptr, nullptr, 20000);
}

TEST(Analysis, CasesOnBothPrograms) {
  const char* const programs[] = {"varn64", "varn32"};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    if (c.heavy && sanitized()) continue;
    std::unique_ptr<Engine> engines[2];
    Answer answers[2];
    bool ready = true;
    for (int p = 0; p < 2; p++) {
      engines[p] = std::make_unique<Engine>(bb::programPath(programs[p]));
      answers[p].program = programs[p];
      ready = prepare(*engines[p], c) && ready;
    }
    if (!ready) {
      ADD_FAILURE() << "the programs did not get ready";
      continue;
    }
    const double start = now();
    for (auto& e : engines) e->send(c.go);
    double released = start;
    if (c.release) {
      for (int p = 0; p < 2; p++) {
        EXPECT_FALSE(engines[p]->waitFor("bestmove", nullptr, &answers[p].lines,
                                         p == 0 ? c.releaseAfterMs : 0)) << programs[p];
      }
      released = now();
      for (auto& e : engines) e->send(c.release);
    }
    for (int p = 0; p < 2; p++) {
      Answer& a = answers[p];
      EXPECT_TRUE(engines[p]->waitFor("bestmove", &a.best, &a.lines, c.timeoutMs)) << programs[p];
      a.seconds = now() - start;
      a.afterRelease = now() - released;
    }
    for (int p = 0; p < 2; p++) {
      if (answers[p].best.empty()) continue;  // no answer: nothing more to check
      engines[p]->send("quit");
      EXPECT_EQ(engines[p]->wait(), 0) << programs[p];
      answers[p].err = engines[p]->readStderr();
      SCOPED_TRACE(programs[p]);
      c.check(answers[p]);
    }
  }
}

}  // namespace
