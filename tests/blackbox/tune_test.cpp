// varn-tool tune: the file it writes, its reproducibility, and that the errors it reports
// for its own weights are those a fresh process finds after loading the file.
#include <sstream>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

// The weights in the order of the personality file.
const char* const NAMES[43] = {
    "pmob",  "nmob",     "bmob",       "rmob",    "ropen",  "rhalf",  "qmob",   "blockedopen", "kppdist",
    "ntabm", "btabm",    "rtabm",      "qtabm",   "ktabm",  "luftp",  "ksarea", "ksdefm",      "ksattm",
    "pthreat", "outpost", "minorbehind", "pval",  "nval",   "bval",   "rval",   "qval",        "bpair",
    "rpair", "qpair",    "pdoubled",   "predundant", "islands", "isoh", "isoo", "duofended",   "pbkwd",
    "passed", "ppinc",   "ptabm",      "nwp",     "bwp",    "rwp",    "hmb",
};

const std::string POSITIONS = std::string(VARN_TEST_DATA) + "/tune/positions.txt";

bb::ToolOutcome tune(const bb::TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "tune");
  return bb::runToolIn(dir, args);
}

// The number after `key` in the file's comment lines.
double figure(const std::string& file, const std::string& key) {
  const std::size_t at = file.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  return at == std::string::npos ? -1 : std::stod(file.substr(at + key.size()));
}

TEST(Tune, WritesAReproducibleFileWhoseErrorsAFreshLoadConfirms) {
  bb::TempDir dir;
  ASSERT_EQ(tune(dir, {"-o", "a.txt", "-seed", "7", POSITIONS}).status, 0);
  ASSERT_EQ(tune(dir, {"-o", "b.txt", "-seed", "7", POSITIONS}).status, 0);
  const std::string a = dir.read("a.txt");
  EXPECT_EQ(a, dir.read("b.txt"));

  // Comment lines, then all 43 weights in the file's order.
  std::istringstream lines(a);
  std::string line;
  int weights = 0;
  while (std::getline(lines, line)) {
    if (line[0] == '#') {
      EXPECT_EQ(weights, 0) << "comments come first";
      continue;
    }
    ASSERT_LT(weights, 43);
    std::istringstream fields(line);
    std::string name;
    int mg, eg;
    EXPECT_TRUE(fields >> name >> mg >> eg) << line;
    EXPECT_EQ(name, NAMES[weights++]);
  }
  EXPECT_EQ(weights, 43);
  const double trainBefore = figure(a, "training error before "), trainAfter = figure(a, "after ");
  const double validBefore = figure(a, "validation error before ");
  const double validAfter = figure(a.substr(a.find("validation error")), "after ");
  EXPECT_LT(trainAfter, trainBefore);
  EXPECT_LE(validAfter, validBefore);

  // The same positions and scale, the tuned file as the start, no pass: the errors before
  // are the first run's errors after. Weights changed inside one process without the
  // tables rebuilt or the caches emptied would give other figures.
  std::ostringstream k;
  k.precision(17);
  k << figure(a, "result scale K ");
  ASSERT_EQ(tune(dir, {"-o", "c.txt", "-seed", "7", "-from", "a.txt", "-passes", "0", "-k", k.str(), POSITIONS}).status,
            0);
  const std::string c = dir.read("c.txt");
  EXPECT_EQ(figure(c, "training error before "), trainAfter);
  EXPECT_EQ(figure(c, "validation error before "), validAfter);
}

// The numbers of one weight line, "name mg eg".
std::string weightLine(const std::string& file, const std::string& name) {
  const std::size_t at = file.find("\n" + name + " ");
  return at == std::string::npos ? "" : file.substr(at + 1, file.find('\n', at + 1) - at - 1);
}

TEST(Tune, HeldNumbersKeepTheirStartingValues) {
  bb::TempDir dir;
  ASSERT_EQ(tune(dir, {"-o", "free.txt", "-seed", "7", POSITIONS}).status, 0);
  const bb::ToolOutcome held =
      tune(dir, {"-o", "held.txt", "-seed", "7", "-hold", "pval,nmob.eg", "-hold", "isoo.mg", POSITIONS});
  ASSERT_EQ(held.status, 0) << held.err;
  const std::string free = dir.read("free.txt"), kept = dir.read("held.txt");
  // Free, the fit moves these numbers; held, they stay at the defaults.
  EXPECT_NE(weightLine(free, "pval"), "pval 850 1150");
  EXPECT_NE(weightLine(free, "nmob").substr(weightLine(free, "nmob").rfind(' ')), " 50");
  EXPECT_NE(weightLine(free, "isoo").substr(0, 10), "isoo -140 ");
  EXPECT_EQ(weightLine(kept, "pval"), "pval 850 1150");
  EXPECT_EQ(weightLine(kept, "nmob").substr(0, 5), "nmob ");
  EXPECT_EQ(weightLine(kept, "nmob").substr(weightLine(kept, "nmob").rfind(' ')), " 50");
  EXPECT_EQ(weightLine(kept, "isoo").substr(0, 10), "isoo -140 ");
  // Both -hold lists, in the comment as in the fit.
  EXPECT_NE(kept.find("# held at their starting values: pval,nmob.eg,isoo.mg\n"), std::string::npos);
  // The others still move.
  const std::string defaults = bb::readFile(std::string(VARN_PERSONALITIES) + "/default.txt");
  int moved = 0;
  for (const char* name : NAMES) moved += weightLine(kept, name) != weightLine(defaults, name);
  EXPECT_GT(moved, 10);
}

TEST(Tune, RefusesBadCommandLinesAndInputs) {
  bb::TempDir dir;
  dir.write("empty.pgn", "");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{POSITIONS}, 2, "usage"},
      {{"-o", "x.txt"}, 2, "usage"},
      {{"-o", "x.txt", "-seed", "many", POSITIONS}, 2, "usage"},
      {{"-o", "x.txt", "missing.pgn"}, 2, "cannot read missing.pgn"},
      {{"-o", "x.txt", "-from", "missing.txt", POSITIONS}, 2, "cannot read personality file missing.txt"},
      {{"-o", "x.txt", "empty.pgn"}, 1, "too few positions"},
      {{"-o", "x.txt", "-hold", "pval,pawn", POSITIONS}, 2, "-hold: \"pawn\" is not a weight"},
  };
  for (const auto& c : cases) {
    const bb::ToolOutcome r = tune(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.read("x.txt"), "");
}

}  // namespace
