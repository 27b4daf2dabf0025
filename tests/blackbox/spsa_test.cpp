// varn-tool spsa end to end: a few real game pairs at a tiny clock, the personality file it
// writes taken whole by the engine, the numbers outside -params left as they were, a run
// resumed from its state, and Ctrl-C keeping the state.
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

bb::ToolOutcome spsa(const bb::TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "spsa");
  args.push_back(bb::programPath("varn64"));
  return bb::runToolIn(dir, args, 120000);
}

// The weight lines of a personality file ("name mg eg"), comments left out.
std::vector<std::string> weightLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// What the engine says when it loads `file`.
std::string loadReport(const std::string& file) {
  bb::Engine e(bb::programPath("varn64"));
  EXPECT_TRUE(e.started()) << e.error();
  e.send("setoption name personalityFile value " + file);
  std::string line;
  EXPECT_TRUE(e.waitFor("info string", &line));
  e.send("quit");
  e.wait();
  return line;
}

TEST(Spsa, AShortRunWritesAPersonalityAndResumes) {
  bb::TempDir dir;
  const bb::ToolOutcome first = spsa(dir, {"-o", "out.txt", "-params", "pval,nmob.eg", "-iterations", "3", "-concurrency", "3",
                                   "-tc", "0.5+0.005", "-seed", "4", "-state", "state.txt", "-trace", "trace.txt"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("spsa: iteration 3 of 3, 6 games"), std::string::npos) << first.err;
  EXPECT_EQ(loadReport(dir.file("out.txt")), "info string 43 parameters changed out of 43 total");

  // Line for line the defaults, but for the two weights named.
  const std::vector<std::string> defaults = weightLines(bb::readFile(std::string(VARN_PERSONALITIES) + "/default.txt"));
  const std::vector<std::string> tuned = weightLines(dir.read("out.txt"));
  ASSERT_EQ(tuned.size(), 43u);
  ASSERT_EQ(defaults.size(), 43u);
  for (std::size_t i = 0; i < 43; i++) {
    const std::string name = defaults[i].substr(0, defaults[i].find(' '));
    EXPECT_EQ(tuned[i].substr(0, tuned[i].find(' ')), name);
    if (name == "nmob") {
      EXPECT_EQ(tuned[i].substr(0, 8), "nmob 58 ") << "the middle-game lane is not in the list";
    } else if (name != "pval") {
      EXPECT_EQ(tuned[i], defaults[i]);
    }
  }
  EXPECT_EQ(dir.read("trace.txt").substr(0, 50), "iteration nmob.eg pval.mg pval.eg\n0 50 850 1150\n3 ");

  // Resumed for a fourth pair; the list, clock and seed come from the state.
  const bb::ToolOutcome refused = spsa(dir, {"-o", "out2.txt", "-resume", "state.txt", "-seed", "5"});
  EXPECT_EQ(refused.status, 2) << refused.err;
  const bb::ToolOutcome resumed = spsa(dir, {"-o", "out2.txt", "-resume", "state.txt", "-iterations", "4"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("iterations 4 to 4"), std::string::npos) << resumed.err;
  EXPECT_NE(dir.read("state.txt").find("\napplied 4\ngames "), std::string::npos) << dir.read("state.txt");
  EXPECT_NE(dir.read("out2.txt").find("# 4 iterations (8 games) at 0.5+0.005"), std::string::npos);
}

TEST(Spsa, CtrlCKeepsTheState) {
  bb::TempDir dir;
  bb::Engine tool(bb::programPath("varn-tool"),
                  {"spsa", "-o", "out.txt", "-params", "pval", "-iterations", "1000", "-concurrency", "2", "-tc",
                   "0.5+0.005", "-state", "state.txt", bb::programPath("varn64")},
                  dir.path());
  ASSERT_TRUE(tool.started()) << tool.error();
  tool.closeStdin();
  // The state appears once the first pair is in.
  for (int waited = 0; dir.read("state.txt").empty() && waited < 60000; waited += 50) usleep(50000);
  ASSERT_FALSE(dir.read("state.txt").empty());
  ASSERT_EQ(::kill(tool.pid(), SIGINT), 0);
  EXPECT_EQ(tool.wait(60000), 128 + SIGINT);
  const std::string err = tool.readStderr();
  EXPECT_NE(err.find("spsa: interrupted after "), std::string::npos) << err;
  const std::string state = dir.read("state.txt");
  EXPECT_EQ(state.substr(state.size() - 4), "end\n");
  EXPECT_EQ(weightLines(dir.read("out.txt")).size(), 43u);

  // The state goes on from where it stopped.
  const bb::ToolOutcome resumed = spsa(dir, {"-o", "out.txt", "-resume", "state.txt", "-iterations", "2"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
}

}  // namespace
