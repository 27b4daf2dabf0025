// The "Hash" option and the table sizing as a user interface and the log see them.
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

class HashTest : public bb::EngineTest {};
VARN_BOTH_ENGINES(HashTest);

// Sends "isready" and expects "readyok": the engine is alive and idle.
void expectReady(bb::Engine& e) {
  e.send("isready");
  EXPECT_TRUE(e.waitFor("readyok"));
}

// A short search must end with a bestmove whatever the table's state.
void expectSearchWorks(bb::Engine& e) {
  e.send("position startpos moves e2e4 e7e5");
  e.send("go depth 4");
  std::string line;
  ASSERT_TRUE(e.waitFor("bestmove", &line, nullptr, 60000));
  EXPECT_NE(line.find("bestmove "), std::string::npos);
  EXPECT_EQ(line.find("0000"), std::string::npos) << line;
}

// Position of `needle` in `text` at or after `from`, npos when absent.
std::size_t findFrom(const std::string& text, const std::string& needle, std::size_t from) {
  return from == std::string::npos ? std::string::npos : text.find(needle, from);
}

TEST_P(HashTest, ResizeAndSwitchOffReplies) {
  bb::Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("setoption name Hash value 64");
  std::string line;
  ASSERT_TRUE(e.waitFor("info string", &line));
  EXPECT_EQ(line, "info string Hash table size is now 64 meg");
  expectSearchWorks(e);

  // Option names are matched without regard to case.
  e.send("setoption name HASH value 0");
  ASSERT_TRUE(e.waitFor("info string", &line));
  EXPECT_EQ(line, "info string Hash tables turned OFF");
  expectSearchWorks(e);
  expectSearchWorks(e);  // a second search without a table, history cleared again

  e.send("setoption name Hash value 1");
  ASSERT_TRUE(e.waitFor("info string", &line));
  EXPECT_EQ(line, "info string Hash table size is now 1 meg");
  expectSearchWorks(e);
  e.send("quit");
  EXPECT_EQ(e.wait(), 0);
}

// The sizing lines in the log: the start-up table of 32 MB, then each resize; the count is
// the number of buckets and the size is in bytes.
TEST_P(HashTest, SizingLinesInTheLog) {
  bb::TempDir dir;
  const std::string log = dir.file("engine.log");
  {
    bb::Engine e(program(), {"-log", log});
    ASSERT_TRUE(e.started()) << e.error();
    expectReady(e);
    for (const char* mb : {"1", "100", "48", "0"}) {
      e.send(std::string("setoption name Hash value ") + mb);
      ASSERT_TRUE(e.waitFor("info string"));
    }
    e.send("quit");
    EXPECT_EQ(e.wait(), 0);
  }
  const std::string text = bb::readFile(log);
  const std::vector<std::string> expected = {
      "Total hash entries: 524288\n",  "Total size used: 33554432\n",
      "Total hash entries: 16384\n",   "Total size used: 1048576\n",
      "Total hash entries: 1048576\n", "Total size used: 67108864\n",
      "Total hash entries: 524288\n",  "Total size used: 33554432\n",
      "Hash tables turned off\n",
  };
  std::size_t at = 0;
  for (const std::string& want : expected) {
    at = findFrom(text, want, at);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << want << "log:\n" << text;
  }
}

// 4096 MB is 2^32 bytes: the log shows the full byte size (no 32-bit overflow). The 64-bit
// program holds such a table; the 32-bit one cannot address it and must carry on without
// crashing.
TEST_P(HashTest, LargestTable) {
  bb::TempDir dir;
  const std::string log = dir.file("engine.log");
  {
    bb::Engine e(program(), {"-log", log});
    ASSERT_TRUE(e.started()) << e.error();
    e.send("setoption name Hash value 4096");
    std::string line;
    ASSERT_TRUE(e.waitFor("info string", &line, nullptr, 60000));
    if (is64()) {
      EXPECT_EQ(line, "info string Hash table size is now 4096 meg");
    } else {
      EXPECT_NE(line.find("Hash tables turned OFF"), std::string::npos) << line;
    }
    expectReady(e);
    expectSearchWorks(e);
    e.send("quit");
    EXPECT_EQ(e.wait(), 0);
  }
  const std::string text = bb::readFile(log);
  EXPECT_NE(text.find("Total hash entries: 67108864\nTotal size used: 4294967296\n"),
            std::string::npos)
      << text;
}

}  // namespace
