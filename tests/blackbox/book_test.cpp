// The book report (-report) of both engines on books written by varn-tool book, and the
// book writer's handling of bad input.
#include <dirent.h>

#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

struct Outcome {
  int status;
  std::vector<std::string> out;
  std::string err;
};

// Runs program with args in dir, feeding it input and closing its standard input.
Outcome run(const std::string& program, const std::vector<std::string>& args,
        const std::string& dir, const std::string& input = "") {
  bb::Engine e(program, args, dir);
  Outcome r{-1, {}, ""};
  EXPECT_TRUE(e.started()) << e.error();
  if (!e.started()) return r;
  if (!input.empty()) e.sendRaw(input);
  e.closeStdin();
  for (std::string line; e.readLine(line);) r.out.push_back(line);
  r.status = e.wait();
  r.err = e.readStderr();
  return r;
}

Outcome writeBook(const bb::TempDir& dir, const std::string& lines,
                  const std::string& name = "varn.book") {
  return run(bb::programPath("varn-tool"), {"book", name}, dir.path(), lines);
}

std::vector<std::string> filesIn(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

class BookReportTest : public bb::EngineTest {};
VARN_BOTH_ENGINES(BookReportTest);

TEST_P(BookReportTest, ReportsBooksWrittenByTheTool) {
  struct Case {
    const char* name;
    const char* lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"start position only, not searched", "0 0\n",
       {"   Total book size:        1", "Positions searched:        0", ""}},
      {"the child after e2e4 scored -25", "- 5 10\ne2e4 -25 10\n",
       {"   Total book size:        2", "Positions searched:        2", "", "   25  e2e4 "}},
      // Positions on the way to a listed one are entered unsearched; one of them ends the
      // line although a searched position lies behind it.
      {"an unsearched position in between ends the line", "e2e4 e7e5 g1f3 -33 9\ne2e4 -25 10\n",
       {"   Total book size:        4", "Positions searched:        2", "", "   25  e2e4 "}},
      {"several first moves, best first by exchange sort",
       "# first moves\n"
       "d2d3 -5 4\ng1f3 -10 4\ng1h3 -10 4\nd2d4 -40 4\n\n"
       "e2e4 99 4\ne2e4 c7c5 20 4\ne2e4 e7e5 15 4\ne2e4 e7e5 g1f3 50 4\n",
       {"   Total book size:        9", "Positions searched:        8", "", "   40  d2d4 ",
        "   10  g1h3 ", "   10  g1f3 ", "    5  d2d3 ", "  -50  e2e4 e7e5 g1f3 "}},
      {"a cycle back to the start position",
       "0 6\ng1f3 -30 6\ng1f3 g8f6 12 6\ng1f3 g8f6 f3g1 -7 6\ng1f3 g8f6 f3g1 f6g8 3 6\n",
       {"   Total book size:        4", "Positions searched:        4", "",
        "    7  g1f3 g8f6 f3g1 "}},
      {"a transposition listed twice keeps the last values",
       "e2e4 -1 4\ne2e4 e7e5 5 4\ne2e4 e7e5 g1f3 10 4\n"
       "g1f3 -2 4\ng1f3 e7e5 6 4\ng1f3 e7e5 e2e4 -60 4\n",
       {"   Total book size:        6", "Positions searched:        5", "",
        "   60  g1f3 e7e5 e2e4 ", "   60  e2e4 e7e5 g1f3 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bb::TempDir dir;
    Outcome tool = writeBook(dir, c.lines);
    ASSERT_EQ(tool.status, 0) << tool.err;
    Outcome r = run(program(), {"-report"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "Varn Version 1.3.4 ZQ\n");
  }
}

TEST_P(BookReportTest, RefusesUnreadableBookFiles) {
  bb::TempDir dir;
  Outcome missing = run(program(), {"-report"}, dir.path());
  EXPECT_EQ(missing.status, 255);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_EQ(missing.err.rfind("Varn Version 1.3.4 ZQ\n", 0), 0u) << missing.err;
  EXPECT_NE(missing.err.find("varn.book"), std::string::npos) << missing.err;

  for (std::size_t bytes : {0, 15, 48}) {
    SCOPED_TRACE(bytes);
    dir.write("varn.book", std::string(bytes, '\0'));
    Outcome r = run(program(), {"-report"}, dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("varn.book"), std::string::npos) << r.err;
  }
}

// A book of one slot, holding the start position: every probe for a first move meets a
// used slot with another key and must still end.
TEST_P(BookReportTest, ReadsABookOfOneEntry) {
  bb::TempDir dir;
  ASSERT_EQ(writeBook(dir, "0 0\n").status, 0);
  std::string full = dir.read("varn.book");
  ASSERT_EQ(full.size(), 16777216u);
  std::string entry;
  for (std::size_t at = 0; at < full.size(); at += 16)
    if (full[at + 12] || full[at + 13]) entry = full.substr(at, 16);
  ASSERT_EQ(entry.size(), 16u);
  dir.write("varn.book", entry);
  Outcome r = run(program(), {"-report"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, (std::vector<std::string>{"   Total book size:        1",
                                              "Positions searched:        0", ""}));
}

TEST(BookTool, RejectsBadLinesAndLeavesNothingBehind) {
  bb::TempDir dir;
  dir.write("varn.book", "old");
  const std::string lines =
      "e2e4 -25 10\n"      // 1: good
      "e2e5 0 1\n"         // 2: not a move
      "e2e4 e2e4 0 1\n"    // 3: no piece there any more
      "12\n"               // 4: no depth
      "e2e4 x 1\n"         // 5: bad score
      "e2e4 5 -1\n"        // 6: bad depth
      "e2e4 40000 1\n"     // 7: score out of range
      "e1e2 0 0\n"         // 8: blocked by the own pawn
      "e2e4 e7e5 d1h5 f7f6 0 1\n";  // 9: f7f6 leaves the own king in check
  Outcome r = writeBook(dir, lines);
  EXPECT_NE(r.status, 0);
  for (int bad : {2, 3, 4, 5, 6, 7, 8, 9})
    EXPECT_NE(r.err.find("line " + std::to_string(bad) + ":"), std::string::npos)
        << "line " << bad << "\n" << r.err;
  EXPECT_EQ(r.err.find("line 1:"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("varn.book"), "old");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"varn.book"});

  // Reading from a file named on the command line; a missing input writes nothing.
  dir.write("lines.txt", "0 0\n");
  Outcome fromFile = run(bb::programPath("varn-tool"), {"book", "new.book", "lines.txt"}, dir.path());
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(dir.read("new.book").size(), 16777216u);
  Outcome noInput = run(bb::programPath("varn-tool"), {"book", "other.book", "nothing.txt"}, dir.path());
  EXPECT_NE(noInput.status, 0);
  EXPECT_EQ(dir.read("other.book"), "");
}

}  // namespace
