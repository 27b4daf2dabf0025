// Reading personality files: token rules, number conversion, long lines, binary bytes and
// files that cannot be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/unit/eval/eval_fixture.h"

namespace {

class PersonalityTest : public EvalTest {
 protected:
  // The process id keeps parallel runs of the suite (other build folders) off each other's files.
  std::string path(const char* name) {
    return ::testing::TempDir() + "varn_eval_" + std::to_string(getpid()) + "_" + name;
  }

  void TearDown() override {
    for (const std::string& p : written_) std::remove(p.c_str());
    EvalTest::TearDown();
  }

  std::string write(const char* name, const std::string& content) {
    std::string p = path(name);
    written_.push_back(p);
    FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return p;
  }

  // Loads the file and returns what the loader printed.
  std::string load(const std::string& file) {
    ::testing::internal::CaptureStdout();
    loadPersonality(file.c_str());
    return ::testing::internal::GetCapturedStdout();
  }

  static std::string changed(int n) {
    return "info string " + std::to_string(n) + " parameters changed out of 43 total\n";
  }

 private:
  std::vector<std::string> written_;
};

TEST_F(PersonalityTest, TokenRules) {
  struct Case {
    const char* content;
    int count;
    int pvalMg, pvalEg;
  };
  const Case cases[] = {
      {"pval 1000 1000\n", 1, 1000, 1000},
      {"pval -5 12x\n", 1, -5, 12},
      {"pval\t7\t8\r\n", 1, 7, 8},
      {"   pval   +3    x9\n", 1, 3, 0},
      {"pval 1 1\npval 2 3\n", 2, 2, 3},              // counted twice, the later line wins
      {"pval 1000 1000", 1, 1000, 1000},                // no final line end
      {"   # pval 1 1\n", 0, 0, 0},                     // comment after blanks
      {"#pval 1 1\n", 0, 0, 0},
      {"pval 1000\n", 0, 0, 0},                         // two tokens
      {"pval 1000 1000 7\n", 0, 0, 0},                  // four tokens
      {"PVAL 1 1\n", 0, 0, 0},                          // names are case-sensitive
      {"pvalue 1 1\nnothing here at all\n\n", 0, 0, 0},
      {"", 0, 0, 0},
      // A byte-order mark at the start of the file is skipped, and only there.
      {"\xEF\xBB\xBFpval 1 2\nqval 3 4\n", 2, 1, 2},
      {"\xEF\xBB\xBF# pval 1 1\npval 5 6\n", 1, 5, 6},
      {"\xEF\xBB\xBF", 0, 0, 0},
      {"\xEF\xBB\xBF\r\n", 0, 0, 0},
      {"\xEF\xBB\xBF\xEF\xBB\xBFpval 1 1\n", 0, 0, 0},     // a second mark is part of the name
      {"qval 1 1\n\xEF\xBB\xBFpval 1 1\n", 1, 0, 0},       // later lines are read as before
      {"\xEF\xBBpval 1 1\n", 0, 0, 0},                     // a partial mark is not one
      // Values keep their low 31 bits; beyond the 64-bit range they saturate first.
      {"pval 3000000000 1073741824\n", 1, 852516352, -1073741824},
      {"pval 99999999999999999999 -99999999999999999999\n", 1, -1, 0},
      {"pval -9223372036854775808 9223372036854775807\n", 1, 0, -1},
  };
  for (const Case& c : cases) {
    setDefaultEvalParams();
    std::string out = load(write("tokens.txt", c.content));
    EXPECT_EQ(out, changed(c.count)) << c.content;
    EXPECT_EQ(lanesOf(evalParams[P_PVAL]), (Lanes{c.pvalMg, c.pvalEg})) << c.content;
    // Everything the file does not name is zeroed.
    EXPECT_EQ(evalParams[P_HMB], 0u) << c.content;
  }
}

TEST_F(PersonalityTest, OnlyPawnMaterialCounts) {
  EXPECT_EQ(load(std::string(VARN_TEST_DATA) + "/eval/pawns-only.txt"), changed(1));
  for (int i = 0; i < EVAL_PARAM_COUNT; i++)
    EXPECT_EQ(evalParams[i], i == P_PVAL ? pair(1000, 1000) : 0u) << evalParamNames[i];
  // The tables were rebuilt from the new set.
  EXPECT_EQ(pieceValue[PAWN], 100);
  EXPECT_EQ(pieceValue[QUEEN], 0);
  EXPECT_EQ(knightMobility[0], 0u);
  EXPECT_EQ(lanesOf(pieceSquare[WHITE][PAWN][12]), (Lanes{1000, 1000}));
  EXPECT_EQ(tempo[24], 0);
}

TEST_F(PersonalityTest, DefaultsFileRestoresEveryTable) {
  ScorePair psqBefore[2][8][64];
  std::copy(&pieceSquare[0][0][0], &pieceSquare[0][0][0] + 1024, &psqBefore[0][0][0]);
  ScorePair mobilityBefore[32];
  std::copy(queenMobility, queenMobility + 32, mobilityBefore);

  for (ScorePair& w : evalParams) w = 0;
  rebuildEvalTables();
  EXPECT_EQ(load(std::string(VARN_TEST_DATA) + "/eval/defaults.txt"), changed(43));
  EXPECT_TRUE(std::equal(&pieceSquare[0][0][0], &pieceSquare[0][0][0] + 1024, &psqBefore[0][0][0]));
  EXPECT_TRUE(std::equal(queenMobility, queenMobility + 32, mobilityBefore));
  EXPECT_EQ(tempo[12], 55);
}

TEST_F(PersonalityTest, PiecesOf1022Characters) {
  // A piece ends after 1022 characters; the rest of the line is read as a line of its own.
  std::string blanks(1022, ' ');
  EXPECT_EQ(load(write("split1.txt", blanks + "pval 5 6\n")), changed(1));
  EXPECT_EQ(lanesOf(evalParams[P_PVAL]), (Lanes{5, 6}));

  std::string head = "pval 5 ";
  std::string cut = head + std::string(1022 - head.size(), ' ') + "6\n";
  EXPECT_EQ(load(write("split2.txt", cut)), changed(0));
  EXPECT_EQ(evalParams[P_PVAL], 0u);
}

TEST_F(PersonalityTest, LongLinesAndBinaryBytesAreHarmless) {
  std::string longLines = std::string(100000, 'x') + "\n" + std::string(100000, ' ') + "\npval 1 2\n";
  EXPECT_EQ(load(write("long.txt", longLines)), changed(1));
  EXPECT_EQ(lanesOf(evalParams[P_PVAL]), (Lanes{1, 2}));

  std::string binary;
  std::uint32_t x = 12345;
  for (int i = 0; i < 200000; i++) {
    x = x * 1103515245u + 12345u;
    binary += char(x >> 23);
  }
  binary += "\nqval 9 9\n";
  binary += std::string("pval 4\0 4 4\n", 12);  // a NUL ends the piece early: two tokens
  std::string out = load(write("binary.bin", binary));
  EXPECT_EQ(out.rfind("info string ", 0), 0u) << out;
  EXPECT_EQ(lanesOf(evalParams[P_QVAL]), (Lanes{9, 9}));
  EXPECT_EQ(evalParams[P_PVAL], 0u);
}

TEST_F(PersonalityTest, UnreadableNamesLeaveTheWeightsAlone) {
  ScorePair before = evalParams[P_PVAL];
  std::string missing = path("does-not-exist.txt");
  std::remove(missing.c_str());
  EXPECT_EQ(load(missing), "info string personalityFile " + missing + " does not exist.\n");
  EXPECT_EQ(load(::testing::TempDir()), "info string personalityFile " + ::testing::TempDir() + " does not exist.\n");
  EXPECT_EQ(load("<empty>"), "");
  EXPECT_EQ(load(""), "");
  if (geteuid() != 0) {  // root reads every file whatever its mode
    std::string locked = write("locked.txt", "pval 1 1\n");
    chmod(locked.c_str(), 0);
    EXPECT_EQ(load(locked), "info string personalityFile " + locked + " does not exist.\n");
  }
  EXPECT_EQ(evalParams[P_PVAL], before);
  EXPECT_EQ(evalParams[P_HMB], pair(90, 20));
}

TEST(ParseWeightNumber, CConversionRules) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {{"0", 0},          {"-0", 0},        {"42", 42},           {"+42", 42},
                        {"-42abc", -42},   {"abc", 0},       {"-", 0},             {"\v\f 17", 17},
                        {"--5", 0},        {"12x34", 12},    {"9223372036854775807", INT64_MAX},
                        {"9223372036854775808", INT64_MAX},  {"-9223372036854775808", INT64_MIN},
                        {"-9223372036854775809", INT64_MIN}, {"123456789012345678901234567890", INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(parseWeightNumber(c.text), c.value) << c.text;
}

}  // namespace
