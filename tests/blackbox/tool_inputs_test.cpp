// varn-tool on bad argument lists and awkward inputs: every option that takes a value, with
// the value missing at the end of the line, is refused with the usage and status 2 (never
// read past the arguments); the readers take what editors and other programs write (a
// byte-order mark, a NAG glued to its move, a file without the .pgn name), skip an opening
// whose game is already over, and the tuner refuses a folder or an output it cannot write
// before it reads anything.
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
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
    const bb::ToolOutcome r = bb::runToolIn(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad or missing value for " + option + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: varn-tool " + args[0]), std::string::npos) << r.err;
  }
}

TEST(ToolInputs, ReadersAndFilesAsTheToolSeesThem) {
  bb::TempDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  // Two games with results, the NAGs of the first glued to their moves.
  const std::string games =
      "[Event \"a\"]\n[Result \"1-0\"]\n\n"
      "1. e4$1 e5$2 2. Nf3 Nc6$10 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 1-0\n\n"
      "[Event \"b\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 0-1\n";
  dir.write("marked.pgn", bom + games);
  dir.write("marked games.txt", bom + games);  // no .pgn name: the tag after the mark tells
  dir.write("fifty.txt", "4k3/8/8/8/8/8/4P3/4K3 w - - 100 60\n");
  dir.write("empty.pgn", "");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  const std::string shapes = std::string(VARN_TEST_DATA) + "/pgn/shapes.pgn";
  const std::vector<std::string> quick = {"tune", "-o", "out.txt", "-passes", "0", "-skip", "0"};
  auto tune = [&](std::vector<std::string> more) {
    std::vector<std::string> args = quick;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };

  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;              // on standard error
    const char* never = nullptr;   // not on standard error
    const char* noFile = nullptr;  // left behind by no run
  } cases[] = {
      {{"match", "-openings", "fifty.txt"}, 2,
       "fifty.txt line 1 skipped: the game is already over: fifty moves without a capture or pawn move"},
      {tune({"marked.pgn"}), 0, "marked.pgn: 2 games in the file, 2 used; left out: 0 not readable, 0 without a result",
       "left out ("},
      {tune({"marked games.txt"}), 0,
       "marked games.txt: 2 games in the file, 2 used; left out: 0 not readable, 0 without a result"},
      {tune({shapes}), 0, "shapes.pgn: 8 games in the file, 6 used; left out: 1 not readable, 1 without a result"},
      {tune({"-from", "folder", "marked.pgn"}), 2, "cannot read personality file folder", "games in the file"},
      {tune({"folder"}), 2, "cannot read folder"},
      {{"tune", "-o", "no/such/folder.txt", "marked.pgn"}, 2, "cannot write no/such/folder.txt", "games in the file"},
      {{"tune", "-o", "folder", "marked.pgn"}, 2, "cannot write folder", "games in the file"},
      {{"tune", "-o", "stray.txt", "empty.pgn"}, 1, "too few positions", nullptr, "stray.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const bb::ToolOutcome r = bb::runToolIn(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.never) {
      EXPECT_EQ(r.err.find(c.never), std::string::npos) << r.err;
    }
    if (c.noFile) {
      EXPECT_FALSE(exists(dir.file(c.noFile)));
    }
  }
}

}  // namespace
