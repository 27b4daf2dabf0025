// Personality files through the UCI option on both engines, and varn-tool eval.
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

// Checks what evaluation weights do from outside the engine. The fixture sends a personality path
// to a running engine and collects its output up to the echoed path, so a test sees both the
// loader's message and the echo. The engine tests compare those lines exactly; the last test
// instead runs varn-tool as a separate process and looks at the final line it prints.
class PersonalityFile : public bb::EngineTest {
 protected:
  // Sends the option and returns the lines up to and including the echo of the path.
  std::vector<std::string> setPersonality(bb::Engine& e, const std::string& path) {
    std::vector<std::string> seen;
    e.send("setoption name personalityFile value " + path);
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; callers
    // check the size of the result before indexing it.
    EXPECT_TRUE(e.waitFor("info string personality file = ", nullptr, &seen)) << path;
    return seen;
  }
  // The total is fixed here, so a loader that reports another total fails every case that expects
  // a count.
  static std::string changed(int n) {
    return "info string " + std::to_string(n) + " parameters changed out of 43 total";
  }
};
VARN_BOTH_ENGINES(PersonalityFile);

TEST_P(PersonalityFile, MessagesOfTheLoader) {
  bb::TempDir dir;
  dir.write("pawns.txt", "pval 1000 1000\n");
  dir.write("rules.txt",
            "   # pval 1 1\npval 1000\npval 1000 1000 7\nPVAL 1 1\npval -5 12x\n# comment\n\n");
  dir.write("with blanks in it.txt", "nval 1 2\nbval 3 4\n");
  dir.write("empty.txt", "");
  // As a Windows editor saves it: a byte-order mark first, CR LF line ends.
  dir.write("marked.txt", "\xEF\xBB\xBFpval 1000 1000\r\nnval 1 2\r\n");
  dir.write("mark-only.txt", "\xEF\xBB\xBF");
  // The last line keeps "qval 1 " and 1015 blanks within its first 1022 characters, so its second
  // value is lost and the file counts 0 changes.
  std::string longLines = std::string(100000, 'x') + "\n" + std::string(100000, '7') + "\n" +
                          "qval 1 " + std::string(99990, ' ') + "1\n";  // cut after 1022
  dir.write("long.txt", longLines);
  std::string binary;
  // A fixed seed with wrapping unsigned arithmetic gives the same bytes on every run.
  std::uint32_t x = 99;
  for (int i = 0; i < 50000; i++) {
    x = x * 1103515245u + 12345u;
    binary += char(x >> 24);
  }
  // The line end puts rval on a line of its own after the noise; it is the one change expected.
  dir.write("binary.bin", binary + "\nrval 5 5\n");

  struct Case {
    std::string file, first;
  };
  // One process loads these in order, so a count must hold whatever was loaded before: marked.txt
  // repeats nval 1 2 and still counts 2. A directory is reported like a missing file.
  const Case cases[] = {
      {dir.file("pawns.txt"), changed(1)},
      {dir.file("rules.txt"), changed(1)},
      {dir.file("with blanks in it.txt"), changed(2)},
      {dir.file("empty.txt"), changed(0)},
      {dir.file("marked.txt"), changed(2)},
      {dir.file("mark-only.txt"), changed(0)},
      {dir.file("long.txt"), changed(0)},
      {dir.file("binary.bin"), changed(1)},
      {dir.file("missing.txt"), "info string personalityFile " + dir.file("missing.txt") + " does not exist."},
      {dir.path(), "info string personalityFile " + dir.path() + " does not exist."},
  };
  bb::Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  for (const Case& c : cases) {
    std::vector<std::string> seen = setPersonality(e, c.file);
    ASSERT_EQ(seen.size(), 2u) << c.file;
    EXPECT_EQ(seen[0], c.first);
    EXPECT_EQ(seen[1], "info string personality file = |" + c.file + "|");
  }
  e.send("isready");
  EXPECT_TRUE(e.waitFor("readyok"));
  e.send("quit");
  EXPECT_EQ(e.wait(), 0);
}

TEST_P(PersonalityFile, EmptyValueChangesNothing) {
  bb::Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  std::vector<std::string> seen = setPersonality(e, "<empty>");
  // Only the echo comes back: the option's advertised default must not be looked up as a file.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "info string personality file = |<empty>|");
  e.send("quit");
  EXPECT_EQ(e.wait(), 0);
}

TEST(EvalTool, LastLineIsTheEvaluation) {
  struct Case {
    std::vector<std::string> args;
    std::string last;
  };
  const std::string data = VARN_TEST_DATA;
  const Case cases[] = {
      {{"eval"}, "eval 9"},
      {{"eval", "4k3/8/8/8/8/8/8/4K3 w - -"}, "eval 2"},
      {{"eval", "8/3K3k/3P4/8/8/8/8/8", "b", "-", "-"}, "eval -420"},
      {{"eval", "-personality", data + "/eval/pawns-only.txt"}, "eval 0"},
      {{"eval", "-personality", data + "/eval/defaults.txt", "", "4k3/8/4K3/4P3/8/8/8/8 w - -"}, "eval 404"},
  };
  for (const Case& c : cases) {
    bb::Engine tool(bb::programPath("varn-tool"), c.args);
    ASSERT_TRUE(tool.started()) << tool.error();
    std::vector<std::string> lines;
    std::string line;
    while (tool.readLine(line)) lines.push_back(line);
    EXPECT_EQ(tool.wait(), 0);
    // Stops here on no output, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last) << c.args.back();
    EXPECT_GE(lines.size(), 3u);  // the position and its terms come first
  }
}

}  // namespace
