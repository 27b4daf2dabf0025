// varn-tool on bad argument lists: every option that takes a value, with the value missing
// at the end of the line, is refused with the usage and status 2 (never read past the
// arguments).
#include <string>
#include <utility>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

struct Outcome {
  int status;
  std::string err;
};

Outcome runTool(const bb::TempDir& dir, const std::vector<std::string>& args) {
  bb::Engine tool(bb::programPath("varn-tool"), args, dir.path());
  EXPECT_TRUE(tool.started()) << tool.error();
  tool.closeStdin();
  tool.drainLines();
  Outcome r{tool.wait(60000), ""};
  r.err = tool.readStderr();
  return r;
}

TEST(ToolInputs, EveryOptionWithItsValueMissingIsRefused) {
  const struct {
    std::vector<std::string> before;  // the arguments in front of each option
    std::vector<std::string> options;
  } commands[] = {
      {{"match"}, {"-games", "-tc", "-depth", "-concurrency", "-personality1", "-personality2", "-option1",
                   "-option2", "-option", "-name1", "-name2", "-openings", "-pgn", "-sprt", "-alpha", "-beta",
                   "-margin", "-maxplies", "-stderr"}},
      {{"selfplay"}, {"-games", "-time", "-inc", "-plies"}},
      {{"tune", "in.pgn"}, {"-o", "-from", "-seed", "-per-game", "-skip", "-validation", "-passes", "-k"}},
      {{"bench"}, {"-f", "-personality"}},
      {{"eval"}, {"-personality"}},
      {{"personality", "x.txt"}, {"-svg"}},
  };
  std::vector<std::pair<std::vector<std::string>, std::string>> lines = {
      // The second of two values missing, and two values the wrong way round.
      {{"match", "-sprt", "0"}, "-sprt"},
      {{"match", "-games", "4", "-sprt", "5", "0"}, "-sprt"},
  };
  for (const auto& c : commands)
    for (const std::string& option : c.options) {
      lines.push_back({c.before, option});
      lines.back().first.push_back(option);
    }
  bb::TempDir dir;
  for (const auto& [args, option] : lines) {
    std::string line = "varn-tool";
    for (const std::string& a : args) line += " " + a;
    SCOPED_TRACE(line);
    const Outcome r = runTool(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad or missing value for " + option + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: varn-tool " + args[0]), std::string::npos) << r.err;
  }
}

}  // namespace
