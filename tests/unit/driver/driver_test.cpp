#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "search/search.h"

namespace {

// The command words are recognised by these values alone; "debug" shows the padding and
// the nine hexadecimal digits of the diagnostic line.
TEST(CommandHash, KnownWords) {
  struct Case {
    const char* word;
    std::uint32_t hash;
  } cases[] = {
      {"uci", 0x0b88b1c6},       {"isready", 0xaaebbe96},   {"position", 0x4cef7aba},
      {"go", 0x005977fb},        {"stop", 0x7c9e1b4b},      {"ponderhit", 0x5d4738f2},
      {"setoption", 0x687891ea}, {"ucinewgame", 0x0964e38a}, {"quit", 0x7c9d0608},
      {"debug", 0x0f49a52c},     {"", 5381},
  };
  for (const Case& c : cases) EXPECT_EQ(commandHash(c.word), c.hash) << c.word;
  // Bytes above 127 count as negative values.
  EXPECT_EQ(commandHash("\xff"), 5381u * 33u - 1u);
}

TEST(ParseInt, DecimalTextAsTheCommandsReadIt) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"12", 12},   {"-12", -12}, {"+7", 7},  {"12abc", 12}, {"x", 0},  {"", 0},
      {"  5", 5},   {"-", 0},     {"1e3", 1}, {"9223372036854775807", INT64_MAX},
      {"99999999999999999999999", INT64_MAX}, {"-99999999999999999999999", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(parseInt64(c.text), c.value) << c.text;
  EXPECT_EQ(parseInt("99999999999"), 2147483647);
  EXPECT_EQ(parseInt("-99999999999"), -2147483647 - 1);
}

// ---------------------------------------------------------------------------------------
// Time allocation.

TEST(ComputeLimits, ClockRules) {
  auto go = [](double wt, double bt, double wi, double bi, int mtg = 0) {
    GoValues g;
    g.wtime = wt, g.btime = bt, g.winc = wi, g.binc = bi, g.movestogo = mtg;
    return g;
  };
  struct Case {
    const char* what;
    GoValues go;
    int side;
    double budget;
  } cases[] = {
      {"no limits: the floor", GoValues{}, WHITE, 0.005},
      {"60 s, no increment", go(60, 60, 0, 0), WHITE, 1.5},
      {"60 s + 1 s", go(60, 60, 1, 1), WHITE, 0.9 + 59.0 / 30},
      {"increment capped at a fifth of the clock", go(2, 2, 5, 5), WHITE, 0.4},
      {"black reads its own clock", go(60, 30, 0, 0), BLACK, 0.75},
      {"movestogo ignores the increment", go(30, 30, 5, 5, 10), WHITE, 2.0},
      {"movestogo with an empty clock: the floor", go(0, 0, 0, 0, 10), WHITE, 0.005},
      {"negative clocks count as 0", go(-5, -5, -1, -1), WHITE, 0.005},
      {"negative movestogo counts as absent", go(60, 60, 0, 0, -5), WHITE, 1.5},
      {"increment below the threshold", go(60, 60, 0.000001, 0), WHITE,
       0.9 * 0.000001 + 0.025 * (60 - 0.000001)},
  };
  for (const Case& c : cases) {
    SearchLimits l = computeLimits(c.go, c.side);
    EXPECT_EQ(l.maxDepth, 99) << c.what;
    EXPECT_NEAR(l.budget, c.budget, 1e-9) << c.what;
  }
}

TEST(ComputeLimits, DepthInfiniteAndMovetime) {
  GoValues g;
  g.infinite = true;
  g.depth = 6;
  SearchLimits l = computeLimits(g, WHITE);
  EXPECT_EQ(l.maxDepth, 100);
  EXPECT_EQ(l.budget, 31622400.0);

  g = GoValues{};
  g.movetime = 1.0;
  g.depth = 6;  // depth wins over movetime
  l = computeLimits(g, WHITE);
  EXPECT_EQ(l.maxDepth, 6);
  EXPECT_EQ(l.budget, 31622400.0);

  g = GoValues{};
  g.movetime = 0.5;
  g.wtime = 100;
  l = computeLimits(g, WHITE);
  EXPECT_EQ(l.maxDepth, 99);
  EXPECT_EQ(l.budget, 0.5);

  // A negative depth takes the moves-to-go rule with no moves: a fifth of the clock.
  g = GoValues{};
  g.depth = -1;
  g.wtime = 10;
  l = computeLimits(g, WHITE);
  EXPECT_EQ(l.maxDepth, 99);
  EXPECT_NEAR(l.budget, 2.0, 1e-12);

  // A negative movetime counts as none: the clock decides.
  g = GoValues{};
  g.movetime = -1;
  g.wtime = 60;
  l = computeLimits(g, WHITE);
  EXPECT_NEAR(l.budget, 1.5, 1e-12);
}

// "go" hands the time rules the clock and increment of the side to move. The budget a search
// ran with is read back from its hard deadline, four budgets after its start (both are large
// clock readings, hence the tolerance); the positions are mates in one, so each search ends
// after its first iteration.
TEST(GoCommand, ReadsTheClockAndIncrementOfTheSideToMove) {
  const char* white = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - -";
  const char* black = "position fen r5k1/8/8/8/8/8/5PPP/6K1 b - -";
  struct Case {
    const char* position;
    const char* go;
    double budget;
  } cases[] = {
      {white, "go wtime 60000 btime 40000 winc 1000 binc 3000", 0.9 + 59.0 / 30},
      {black, "go wtime 60000 btime 40000 winc 1000 binc 3000", 2.7 + 37.0 / 30},
      {black, "go binc 3000 winc 1000 btime 40000 wtime 60000", 2.7 + 37.0 / 30},
      {white, "go wtime 30000 btime 60000 movestogo 10", 2.0},
      {black, "go wtime 30000 btime 60000 movestogo 10", 4.0},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    uciRunLine(c.position);
    tickCount = 1;  // no input poll during these short searches
    uciRunLine(c.go);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(out.find("bestmove"), std::string::npos) << out;
    EXPECT_NEAR((hardDeadline - searchStart) / 4, c.budget, 1e-6) << c.position << ": " << c.go;
  }
}

// The time by which the answer must be out: the side's clock or the move time less 1 % (at
// least 10 ms, but for a move time at most a fifth of it), whichever rule sets the budget; and with a short clock, instead of the 5 ms
// floor that would eat it up, a budget that keeps time in hand for the moves to come.
TEST(ComputeLimits, AnswerLimitAndShortClocks) {
  auto go = [](double wt, double bt, double mt = 0, int depth = 0, double inc = 0) {
    GoValues g;
    g.wtime = wt, g.btime = bt, g.movetime = mt, g.depth = depth, g.winc = g.binc = inc;
    g.wtimeGiven = wt >= 0, g.btimeGiven = bt >= 0;  // -1: not on the "go" line
    return g;
  };
  struct Case {
    const char* what;
    GoValues go;
    int side;
    double within, budget;
  } cases[] = {
      {"ample clock: the budget as before", go(60, 60), WHITE, 60 - 0.6, 1.5},
      {"black's own clock", go(60, 2), BLACK, 2 - 0.02, 0.05},
      {"the reserve is at least 10 ms", go(0.3, 0.3), WHITE, 0.29, 0.0075},
      // 2.5 % of what is left beyond the reserve and a bank of 0.1 s, not the 5 ms floor.
      {"short clock", go(0.15, 0.15), WHITE, 0.14, 0.025 * 0.04},
      {"short clock, no more than the bank", go(0.1, 0.1), WHITE, 0.09, 0},
      {"short clock with an increment", go(0.15, 0.15, 0, 0, 0.01), WHITE, 0.14, 0.025 * 0.04},
      {"0.2 s with an increment is not short", go(0.2, 0.2, 0, 0, 0.01), WHITE, 0.19, 0.009 + 0.19 / 30},
      {"empty clock: answer at once", go(0, 0), WHITE, -0.01, 0},
      {"movetime less its reserve", go(-1, -1, 0.5), WHITE, 0.49, 0.5},
      {"a short movetime keeps four fifths", go(-1, -1, 0.01), WHITE, 0.008, 0.01},
      {"the fifth stops at the 10 ms reserve", go(-1, -1, 0.05), WHITE, 0.04, 0.05},
      {"movetime and a shorter clock", go(0.2, 0.2, 0.5), WHITE, 0.19, 0.5},
      {"a depth search is bound by the clock too", go(1, 1, 0, 8), WHITE, 0.99, 31622400.0},
      {"no clock for the side to move: no limit", go(1, -1), BLACK, NO_ANSWER_LIMIT, 0.005},
  };
  for (const Case& c : cases) {
    SearchLimits l = computeLimits(c.go, c.side);
    EXPECT_NEAR(l.answerWithin, c.within, 1e-9) << c.what;
    EXPECT_NEAR(l.budget, c.budget, 1e-9) << c.what;
  }
  // The time left itself, no reserve taken off: only a search started after it has nothing
  // to search with.
  EXPECT_EQ(computeLimits(go(0.03, 1), WHITE).timeLeft, 0.03);
  EXPECT_EQ(computeLimits(go(0.2, 0.2, 0.5), WHITE).timeLeft, 0.2);
  EXPECT_EQ(computeLimits(go(-1, -1, 0.002), WHITE).timeLeft, 0.002);
  EXPECT_EQ(computeLimits(go(1, -1), BLACK).timeLeft, NO_ANSWER_LIMIT);
  GoValues infinite = go(1, 1);
  infinite.infinite = true;
  EXPECT_EQ(computeLimits(infinite, WHITE).answerWithin, NO_ANSWER_LIMIT);
}

// "go nodes" and "go mate" without the side's clock or a move time run with no time limit
// (they are the limits); beside one, the time rules as ever. "Move Overhead" comes off the
// side's clock before the budget and the answer limit are worked out: 2.5 s of it makes a
// 3 s clock a 0.5 s one. Only the clock itself running out (timeLeft) leaves no time for a
// first iteration. A "movetime" keeps all of itself.
TEST(ComputeLimits, NodesMateAndMoveOverhead) {
  auto go = [](double wt, double mt, int depth, std::uint64_t nodes, int mate) {
    GoValues g;
    g.wtime = g.btime = wt, g.movetime = mt, g.depth = depth, g.nodes = nodes, g.mate = mate;
    g.wtimeGiven = g.btimeGiven = wt >= 0;  // -1: not on the "go" line
    return g;
  };
  struct Case {
    const char* what;
    GoValues go;
    int overheadMs;
    int maxDepth;
    double budget, within, timeLeft;
  } cases[] = {
      {"nodes alone", go(-1, 0, 0, 20000, 0), 0, 99, 31622400.0, NO_ANSWER_LIMIT, NO_ANSWER_LIMIT},
      {"mate alone", go(-1, 0, 0, 0, 3), 0, 99, 31622400.0, NO_ANSWER_LIMIT, NO_ANSWER_LIMIT},
      {"nodes and a clock", go(60, 0, 0, 20000, 0), 0, 99, 1.5, 59.4, 60},
      {"mate and a move time", go(-1, 0.5, 0, 0, 3), 0, 99, 0.5, 0.49, 0.5},
      {"nodes and a depth", go(-1, 0, 7, 20000, 0), 0, 7, 31622400.0, NO_ANSWER_LIMIT, NO_ANSWER_LIMIT},
      {"no overhead", go(3, 0, 0, 0, 0), 0, 99, 0.075, 2.97, 3},
      {"3 s less 2.5 s", go(3, 0, 0, 0, 0), 2500, 99, 0.0125, 0.49, 3},
      {"0.5 s", go(0.5, 0, 0, 0, 0), 0, 99, 0.0125, 0.49, 0.5},
      {"more overhead than clock", go(0.5, 0, 0, 0, 0), 1000, 99, 0, -0.01, 0.5},
      {"a move time keeps all of itself", go(-1, 0.5, 0, 0, 0), 2500, 99, 0.5, 0.49, 0.5},
  };
  for (const Case& c : cases) {
    moveOverheadMs = c.overheadMs;
    SearchLimits l = computeLimits(c.go, WHITE);
    EXPECT_EQ(l.maxDepth, c.maxDepth) << c.what;
    EXPECT_NEAR(l.budget, c.budget, 1e-9) << c.what;
    EXPECT_NEAR(l.answerWithin, c.within, 1e-9) << c.what;
    EXPECT_EQ(l.timeLeft, c.timeLeft) << c.what;
  }
  moveOverheadMs = 0;
}

// ---------------------------------------------------------------------------------------
// The command line.

struct Argv {
  std::vector<std::string> store;
  std::vector<char*> ptrs;
  explicit Argv(std::vector<std::string> args) : store(std::move(args)) {
    store.insert(store.begin(), "varn64");
    for (auto& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return int(store.size()); }
  char** argv() { return ptrs.data(); }
};

void resetSettings() {
  logFileName.clear();
  cpuSetting = omtSetting = razorSetting = reportFlag = 0;
  hd1Setting = 10;
  hd2Setting = 14;
}

TEST(CommandLine, AcceptedOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string log;
    int cpu, omt, razor, report, hd1, hd2;
  } cases[] = {
      {{}, "", 0, 0, 0, 0, 10, 14},
      {{"-log", "engine.log", "-cpu", "1"}, "engine.log", 1, 0, 0, 0, 10, 14},
      {{"-razor", "12"}, "", 0, 0, 8, 0, 10, 14},   // clamped after the parse
      {{"-razor", "-3"}, "", 0, 0, -3, 0, 10, 14},
      {{"-hd1", "6", "-hd2", "9"}, "", 0, 0, 0, 0, 6, 9},
      {{"-report"}, "", 0, 0, 0, 1, 10, 14},
      {{"-cpu", "x"}, "", 0, 0, 0, 0, 10, 14},
      {{"-omt", "3", "-report", "-cpu", "2"}, "", 2, 3, 0, 1, 10, 14},
      {{"-log", std::string(5000, 'L')}, std::string(5000, 'L'), 0, 0, 0, 0, 10, 14},
  };
  for (Case& c : cases) {
    resetSettings();
    Argv a(c.args);
    testing::internal::CaptureStderr();
    bool ok = parseCommandLine(a.argc(), a.argv());
    std::string err = testing::internal::GetCapturedStderr();
    clampSettings();
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_TRUE(ok) << what;
    EXPECT_EQ(err, "") << what;
    EXPECT_EQ(logFileName, c.log) << what;
    EXPECT_EQ(cpuSetting, c.cpu) << what;
    EXPECT_EQ(omtSetting, c.omt) << what;
    EXPECT_EQ(razorSetting, c.razor) << what;
    EXPECT_EQ(reportFlag, c.report) << what;
    EXPECT_EQ(hd1Setting, c.hd1) << what;
    EXPECT_EQ(hd2Setting, c.hd2) << what;
  }
  resetSettings();
}

TEST(CommandLine, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-report", "1"}, "Error in command line processing.  option expected at argument 2\n"},
      {{"log", "x.log"}, "Error in command line processing.  option expected at argument 1\n"},
      {{"-help"}, "Error. option -help not found.\n"},
      {{"-lmr", "1"}, "Error. option -lmr not found.\n"},
      {{"-"}, "Error. option - not found.\n"},
      {{"-Log", "x"}, "Error. option -Log not found.\n"},
      {{"-cpu"}, "Error.  No argument.\n"},
      {{"-hd1", "3", "-log"}, "Error.  No argument.\n"},
  };
  for (Case& c : cases) {
    resetSettings();
    Argv a(c.args);
    testing::internal::CaptureStderr();
    bool ok = parseCommandLine(a.argc(), a.argv());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << c.args[0];
    EXPECT_EQ(err, c.message) << c.args[0];
  }
  resetSettings();
}

TEST(CommandLine, UsageText) {
  testing::internal::CaptureStderr();
  printUsage("./varn64");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nusage: ./varn64 {options} \n\n"
            "  -log FILE      log file name\n"
            "  -cpu {0|1}     cpu time?\n"
            "  -help          display this help message\n"
            "  -lmr {1|0}     use late move reductions\n"
            "  -ckq {1|0}     use checks in quies\n"
            "  -nmp {1|0}     use null move pruning\n"
            "\n");
}

// ---------------------------------------------------------------------------------------
// The clock and the log.

TEST(Clock, MillisecondResolutionOnBothClocks) {
  for (int cpu : {0, 1}) {
    double t = readClock(cpu);
    EXPECT_GE(t, 0.0);
    // A whole number of milliseconds.
    EXPECT_NEAR(t * 1000.0, std::round(t * 1000.0), 1e-3) << cpu;
  }
  // Processor time does not advance while the process sleeps; the wall clock does.
  double wall = readClock(0), cpu = readClock(1);
  usleep(200000);
  EXPECT_GE(readClock(0) - wall, 0.15);
  EXPECT_LT(readClock(1) - cpu, 0.1);
}

// Runs last in this program on purpose: once opened, the log stays open.
TEST(ZLog, MessagesAndTimeLines) {
  char dir[] = "/tmp/varn-unit-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/engine.log";
  {
    std::ofstream(path) << "earlier\n";
  }
  logMessage("dropped: no log open\n");
  ASSERT_TRUE(openLog(path.c_str()));
  logMessage("cmd = %s\n", "go");
  GoValues g;
  g.movetime = 0.5;
  computeLimits(g, WHITE);
  g = GoValues{};
  g.wtime = 30;
  g.movestogo = 10;
  computeLimits(g, WHITE);
  std::string big(10000, 'x');
  logMessage("uci -> %s\n", big.c_str());  // cut at the message buffer
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string expected = "earlier\ncmd = go\nTime Left:      0.5\n"
                         "We have     30.0 seconds to make 10 moves =      2.0 goal\n"
                         "uci -> " + std::string(8191 - 7, 'x');
  EXPECT_EQ(s.str(), expected);
  EXPECT_NE(logStream(), nullptr);
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(ZLog, UnopenableLogReportsAndKeepsGoing) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(openLog("/nonexistent-dir/x/engine.log"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("/nonexistent-dir/x/engine.log"), std::string::npos) << err;
  EXPECT_EQ(logStream(), nullptr);
  logMessage("nowhere\n");  // must not crash
}

}  // namespace
