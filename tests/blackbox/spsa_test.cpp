// varn-tool spsa end to end: a few real game pairs at a tiny clock, the personality file it
// writes taken whole by the engine, the numbers outside -params left as they were, a run
// resumed from its state, Ctrl-C keeping the state, and the command lines spsa and tune
// refuse before any game or fit.
#include <signal.h>
#include <sys/stat.h>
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
  EXPECT_NE(resumed.err.find("iterations 4 to 4 at 0.5+0.005, 1 pair at once"), std::string::npos) << resumed.err;
  EXPECT_NE(dir.read("state.txt").find("\napplied 4\ngames "), std::string::npos) << dir.read("state.txt");
  EXPECT_NE(dir.read("out2.txt").find("# 4 iterations (8 games) at 0.5+0.005"), std::string::npos);

  // Resumed once it is done: nothing is played, and OUT is written again.
  const bb::ToolOutcome done = spsa(dir, {"-o", "out3.txt", "-resume", "state.txt", "-iterations", "4"});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_NE(done.err.find("iterations played: 4, planned: 4; nothing left to play"), std::string::npos) << done.err;
  EXPECT_EQ(dir.read("out3.txt"), dir.read("out2.txt"));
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

// Each refusal comes before the engine is started, so before any game: the program given is a
// script that notes every start of it in a file. The two runs at the end, which pass every
// check of the files and settings, show that the note is made.
TEST(Spsa, RefusalsComeBeforeAnyGame) {
  bb::TempDir dir;
  const std::string engine = dir.file("engine.sh");
  dir.write("engine.sh", "#!/bin/sh\necho started >>\"$(dirname \"$0\")/engine.log\"\nexit 1\n");
  ASSERT_EQ(chmod(engine.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0555), 0);
  dir.write("empty.txt", "");
  dir.write("junk.txt", "# a comment\nnot a weight line\npval 100\nnoweight 1 2\n");
  dir.write("trace.txt", "iteration pval.mg\n0 850\n");

  // A state one pair into a run of 10 over pval, and its damaged copies.
  std::string starts;
  for (int i = 0; i < 86; i++) starts += " 850";
  const std::string state = "varn-tool spsa state\nsetting from \nsetting params pval\nsetting clock 2+0.02\n"
                            "setting depth 1\nschedule 1 -1 0.602 0.101 0.1 2 10\nseed 1\napplied 1\n"
                            "games 1 0 1\nstarts" + starts + "\nnumber pval.mg 850\nnumber pval.eg 860\nend\n";
  auto damaged = [&](const std::string& from, const std::string& to) {
    std::string text = state;
    EXPECT_NE(text.find(from), std::string::npos) << from;
    return text.replace(text.find(from), from.size(), to);
  };
  dir.write("state.txt", state);
  dir.write("negative.txt", damaged("2 10\n", "2 -10\n"));
  dir.write("huge.txt", damaged("pval.mg 850", "pval.mg 1e300"));
  dir.write("depth.txt", damaged("depth 1", "depth abc"));
  dir.write("clock.txt", damaged("clock 2+0.02", "clock +0.1"));

  const std::string positions = std::string(VARN_TEST_DATA) + "/tune/positions.txt";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;        // on standard error
    bool started = false;    // whether the engine is started (tune starts none, nor reads its input)
  };
  std::vector<Case> cases = {
      // An -o, -state or -trace that cannot be written.
      {{"spsa", "-o", "missing/out.txt"}, 2, "cannot write missing/out.txt"},
      {{"spsa", "-o", "folder"}, 2, "cannot write folder"},
      {{"spsa", "-o", "out.txt", "-state", "missing/state.txt"}, 2, "cannot write the state file missing/state.txt"},
      {{"spsa", "-o", "out.txt", "-state", "folder"}, 2, "cannot write the state file folder"},
      {{"spsa", "-o", "out.txt", "-trace", "missing/trace.txt"}, 2, "cannot write the trace file missing/trace.txt"},
      {{"spsa", "-o", "folder", "-resume", "state.txt"}, 2, "cannot write folder"},
      {{"tune", "-o", "missing/out.txt", positions}, 2, "cannot write missing/out.txt"},
      // A state or trace of another run, without -resume.
      {{"spsa", "-o", "out.txt", "-state", "state.txt"}, 2, "holds a run already: -resume state.txt goes on with it"},
      {{"spsa", "-o", "out.txt", "-trace", "trace.txt"}, 2, "the trace file trace.txt holds a run already: -resume"},
      // A damaged state.
      {{"spsa", "-o", "out.txt", "-resume", "negative.txt"}, 2, "\"schedule 1 -1 0.602 0.101 0.1 2 -10\" cannot be read"},
      {{"spsa", "-o", "out.txt", "-resume", "huge.txt"}, 2, "pval.mg 1.0000000000000001e+300 is outside its bounds"},
      {{"spsa", "-o", "out.txt", "-resume", "depth.txt"}, 2, "\"setting depth abc\" cannot be read"},
      {{"spsa", "-o", "out.txt", "-resume", "clock.txt"}, 2, "\"setting clock +0.1\" cannot be read"},
      // A start that sets none of the weights, and clocks that are half there.
      {{"spsa", "-o", "out.txt", "-from", "empty.txt"}, 2, "empty.txt sets none of the 43 weights"},
      {{"spsa", "-o", "out.txt", "-from", "junk.txt"}, 2, "junk.txt sets none of the 43 weights"},
      {{"tune", "-o", "out.txt", "-from", "empty.txt", positions}, 2, "empty.txt sets none of the 43 weights"},
      {{"tune", "-o", "out.txt", "-from", "junk.txt", positions}, 2, "junk.txt sets none of the 43 weights"},
      {{"spsa", "-o", "out.txt", "-tc", "2+"}, 2, "bad or missing value for -tc"},
      {{"spsa", "-o", "out.txt", "-tc", "+0.1"}, 2, "bad or missing value for -tc"},
      // Past every check: the engine is started (and, being no engine, refused).
      {{"spsa", "-o", "out.txt", "-state", "new-state.txt", "-trace", "new-trace.txt"}, 2, "varn-tool spsa: ", true},
      {{"spsa", "-o", "out.txt", "-resume", "state.txt", "-trace", "trace.txt"}, 2, "varn-tool spsa: ", true},
  };
  // Permissions hold only for users other than root.
  if (geteuid() != 0) cases.push_back({{"spsa", "-o", "locked/out.txt"}, 2, "cannot write locked/out.txt"});

  for (Case& c : cases) {
    if (c.args[0] == "spsa") c.args.push_back(engine);
    std::string line = "varn-tool";
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    ::unlink(dir.file("engine.log").c_str());
    const bb::ToolOutcome r = bb::runToolIn(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("engine.log"), c.started ? "started\n" : "");
    EXPECT_EQ(r.err.find("positions used"), std::string::npos) << "tune read its inputs: " << r.err;
  }
  EXPECT_EQ(dir.read("state.txt"), state);
  EXPECT_EQ(dir.read("trace.txt"), "iteration pval.mg\n0 850\n");
  EXPECT_EQ(dir.read("out.txt"), "");
}

}  // namespace
