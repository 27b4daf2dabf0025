// varn-tool match end to end: a few short games of varn64 against itself (the second side
// with a material-only personality, so that the games end soon), the PGN read back by the
// tool's PGN reader (every move legal, the result agreeing with the Result tag), the end
// position checked against the Termination tag, and the exit status against the faults.
#include <signal.h>
#include <sys/stat.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "tests/blackbox/harness.h"
#include "tools/varn-tool/chess/chess.h"

namespace {

// The engine library's tables, once, for reading the PGN back.
void setUpLibrary() {
  static const bool done = (initTables(), true);
  (void)done;
}

std::string tag(const PgnGame& g, const std::string& name) {
  for (const auto& [n, v] : g.tags)
    if (n == name) return v;
  return "(none)";
}

TEST(Match, ShortMatchWritesPgnThatReadsBack) {
  setUpLibrary();
  bb::TempDir dir;
  dir.write("openings.txt",
            "e2e4 e7e5 g1f3 b8c6\n"
            "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3\n"
            "not an opening\n");
  dir.write("material.txt", "pval 1000 1000\n");
  bb::Engine tool(bb::programPath("varn-tool"),
                  {"match", "-games", "4", "-tc", "2+0.05", "-concurrency", "2", "-maxplies", "160", "-openings",
                   dir.file("openings.txt"), "-personality2", dir.file("material.txt"), "-pgn", dir.file("out.pgn"),
                   bb::programPath("varn64")});
  ASSERT_TRUE(tool.started()) << tool.error();
  std::vector<std::string> out;
  for (std::string line; tool.readLine(line, 120000);) out.push_back(line);
  const int status = tool.wait(120000);
  const std::string err = tool.readStderr();
  EXPECT_NE(err.find("line 3 skipped"), std::string::npos) << err;
  std::string all;
  for (const std::string& l : out) all += l + "\n";
  EXPECT_NE(all.find("material uses " + dir.file("material.txt") + ": 1 parameters changed out of 43 total"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("match: 4 games, varn64 against varn64 material"), std::string::npos) << all;

  const PgnText pgn = readPgn(dir.read("out.pgn"));
  EXPECT_TRUE(pgn.errors.empty()) << pgn.errors[0].game << ": " << pgn.errors[0].message;
  ASSERT_EQ(pgn.games.size(), 4u) << dir.read("out.pgn");
  std::set<std::string> rounds;
  bool faults = false;
  for (const PgnGame& g : pgn.games) {
    SCOPED_TRACE("round " + tag(g, "Round"));
    rounds.insert(tag(g, "Round"));
    EXPECT_EQ(g.tags.size() >= 7 ? g.tags[6].first : "", "Result");  // the seven first, in order
    EXPECT_EQ(tag(g, "TimeControl"), "2+0.05");
    const bool fromFen = tag(g, "FEN") != "(none)";
    EXPECT_EQ(tag(g, "SetUp"), fromFen ? "1" : "(none)");
    EXPECT_EQ(std::to_string(g.moves.size()), tag(g, "PlyCount"));
    const std::string result = tag(g, "Result");
    EXPECT_EQ(g.result, resultOfText(result));

    std::vector<Position> line(g.moves.size() + 1);
    line[0] = g.start;
    for (std::size_t i = 0; i < g.moves.size(); ++i) ASSERT_TRUE(playMove(line[i], line[i + 1], g.moves[i]));
    const Position& last = line.back();
    Move moves[LEGAL_MOVE_BUFFER];
    const bool noMove = legalMoves(last, moves) == 0;
    const std::string termination = tag(g, "Termination");
    if (termination == "normal" && result != "1/2-1/2") {
      EXPECT_TRUE(noMove && last.incheck) << "a decisive normal ending must be mate";
      EXPECT_EQ(result, sideToMove(last) == WHITE ? "0-1" : "1-0");
    } else if (termination == "normal") {
      EXPECT_EQ(result, "1/2-1/2");
      EXPECT_FALSE(noMove && last.incheck) << "a mate scored as a draw";
    } else if (termination == "adjudication") {
      EXPECT_EQ(result, "1/2-1/2");
    } else {
      faults = true;
    }
  }
  EXPECT_EQ(rounds, (std::set<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(status, faults ? 1 : 0) << all;
}

// Engines that break the rules, as small shell scripts: each loses both of its games by the
// fault it makes, the PGN says how, and the exit status is 1. The clock of a second leaves
// varn64 (sanitized, on a loaded machine) far more than its first move needs, so only the
// script can lose on time.
TEST(Match, FaultsLoseTheGameAndSetTheExitStatus) {
  struct Case {
    const char* onGo;         // what the script does on "go"
    const char* termination;  // the PGN's Termination tag
    const char* summary;      // in the summary's fault line
  };
  const Case cases[] = {
      {"echo 'bestmove e2e5'", "rules infraction", "illegal move 2,"},
      {"echo 'bestmove 0000'", "rules infraction", "illegal move 2,"},
      {"exit 3", "abandoned", "crash or no answer 2,"},
      {"sleep 2; echo 'bestmove e7e5'", "time forfeit", "loss on time 2)"},
  };
  setUpLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onGo);
    bb::TempDir dir;
    dir.write("engine.sh", std::string("#!/bin/sh\nwhile read line; do\n  case \"$line\" in\n") +
                               "    uci) echo uciok ;;\n    isready) echo readyok ;;\n    go*) " + c.onGo +
                               " ;;\n    quit) exit 0 ;;\n  esac\ndone\n");
    ASSERT_EQ(chmod(dir.file("engine.sh").c_str(), 0755), 0);
    bb::Engine tool(bb::programPath("varn-tool"), {"match", "-games", "2", "-tc", "1+0", "-pgn", dir.file("out.pgn"),
                                                   dir.file("engine.sh"), bb::programPath("varn64")});
    ASSERT_TRUE(tool.started()) << tool.error();
    std::string all;
    for (std::string line; tool.readLine(line, 60000);) all += line + "\n";
    EXPECT_EQ(tool.wait(60000), 1) << all;
    EXPECT_NE(all.find("engine.sh: +0 =0 -2"), std::string::npos) << all;
    EXPECT_NE(all.find(c.summary), std::string::npos) << all;
    const PgnText pgn = readPgn(dir.read("out.pgn"));
    ASSERT_EQ(pgn.games.size(), 2u) << dir.read("out.pgn");
    for (const PgnGame& g : pgn.games) {
      EXPECT_EQ(tag(g, "Termination"), c.termination);
      EXPECT_EQ(tag(g, "Result"), tag(g, "White") == "engine.sh" ? "0-1" : "1-0");
    }
  }
}

// Ctrl-C during a match: the games in progress are abandoned, the finished ones are in the
// PGN and the summary, and the exit status says the run was interrupted. The engines run in
// their own process group, so only the runner gets the signal here as it would from a
// terminal.
TEST(Match, InterruptEndsWithTheSummaryOfTheGamesPlayed) {
  setUpLibrary();
  bb::TempDir dir;
  bb::Engine tool(bb::programPath("varn-tool"), {"match", "-games", "200", "-tc", "1+0.01", "-concurrency", "2",
                                                 "-maxplies", "30", "-pgn", dir.file("out.pgn"),
                                                 bb::programPath("varn64")});
  ASSERT_TRUE(tool.started()) << tool.error();
  std::string all;
  ASSERT_TRUE(tool.waitFor("game 1:", nullptr, nullptr, 120000));
  ASSERT_EQ(::kill(tool.pid(), SIGINT), 0);
  for (std::string line; tool.readLine(line, 60000);) all += line + "\n";
  EXPECT_EQ(tool.wait(60000), 128 + SIGINT) << all;
  EXPECT_NE(tool.readStderr().find("interrupted: the games in progress were abandoned"), std::string::npos);
  std::smatch summary;
  ASSERT_TRUE(std::regex_search(all, summary, std::regex("match: (\\d+) games \\(interrupted\\)"))) << all;
  const int played = std::stoi(summary[1]);
  EXPECT_GE(played, 1);
  EXPECT_LT(played, 200);
  const PgnText pgn = readPgn(dir.read("out.pgn"));
  EXPECT_TRUE(pgn.errors.empty());
  EXPECT_EQ(int(pgn.games.size()), played);
}

}  // namespace
