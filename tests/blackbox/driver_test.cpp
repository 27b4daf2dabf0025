// Start-up, command line, log and UCI interpreter, against both real programs.
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

using bb::Engine;

const std::string BANNER = "Varn Version 1.3.4 ZQ\n";

std::string usage(const std::string& program) {
  return "\nusage: " + program +
         " {options} \n\n"
         "  -log FILE      log file name\n"
         "  -cpu {0|1}     cpu time?\n"
         "  -help          display this help message\n"
         "  -lmr {1|0}     use late move reductions\n"
         "  -ckq {1|0}     use checks in quies\n"
         "  -nmp {1|0}     use null move pruning\n"
         "\n";
}

class Driver : public bb::EngineTest {
 protected:
  // Sends "quit" and expects a clean end.
  static void quit(Engine& e) {
    e.send("quit");
    EXPECT_EQ(e.wait(), 0);
  }
  // The "info string fen = ..." reply to one "position" line.
  std::string fenReply(const std::string& position) {
    Engine e(program());
    EXPECT_TRUE(e.started()) << e.error();
    e.send(position);
    std::string line;
    e.waitFor("info string fen = ", &line);
    quit(e);
    return line;
  }
};
VARN_BOTH_ENGINES(Driver);

TEST_P(Driver, NoArgumentsBannerThenUci) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("uci");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.waitFor("uciok", nullptr, &lines));
  std::vector<std::string> expected = {
      std::string("id name ") + (is64() ? "Varn64" : "Varn32") + " 1.3.4 ZQ",
      "id author Velmora",
      "option name Ponder type check default true",
      "option name Hash type spin default 32 min 0 max 4096",
      "option name personalityFile type string default <empty>",
      "option name MultiPV type spin default 1 min 1 max 256",
      "option name Clear Hash type button",
      "option name Move Overhead type spin default 0 min 0 max 5000",
      "option name UCI_Chess960 type check default false",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 1500 min 1200 max 2200",
      "option name Strength Seed type spin default 0 min 0 max 2147483647",
      "option name Threads type spin default 1 min 1 max 256",
      "uciok",
  };
  EXPECT_EQ(lines, expected);
  e.send("isready");
  std::string line;
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line, "readyok");
  e.send("isready");  // the second one only answers
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line, "readyok");
  e.send("ucinewgame");
  // The Hash line always offers the built-in size, whatever the current one.
  e.send("setoption name Hash value 64");
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line, "info string Hash table size is now 64 meg");
  e.send("uci");
  lines.clear();
  ASSERT_TRUE(e.waitFor("uciok", nullptr, &lines));
  EXPECT_EQ(lines, expected);
  quit(e);
  EXPECT_EQ(e.drainLines(100), std::vector<std::string>{});
  EXPECT_EQ(e.readStderr(), BANNER);
}

TEST_P(Driver, FirstIsreadyKeepsAPositionSentBeforeIt) {
  // The game a "go" searches, seen through its answer: legal there and not in the other.
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::string rookFen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
  const std::string rook = "position fen " + rookFen + "\n";
  // The first "isready" sets up the start position only where none came before it, whether
  // the position came before it, after it, or during a search it arrived in.
  const struct {
    std::string lines;
    bool fromStart;
  } cases[] = {
      {"isready\n", true},
      {rook + "isready\n", false},
      {"isready\n" + rook + "isready\n", false},
      {"go infinite\n" + rook + "isready\nstop\n", false},
  };
  for (const auto& c : cases) {
    Engine e(program());
    ASSERT_TRUE(e.started()) << e.error();
    e.sendRaw(c.lines + "go depth 1\n");
    std::string best;
    EXPECT_TRUE(e.waitFor("bestmove", &best));
    if (c.lines.find("go ") != std::string::npos) {  // the answer of the earlier search first
      EXPECT_TRUE(e.waitFor("bestmove", &best));
    }
    EXPECT_TRUE(bb::playsLegalMove(c.fromStart ? start : rookFen, best)) << c.lines << best;
    EXPECT_FALSE(bb::playsLegalMove(c.fromStart ? rookFen : start, best)) << c.lines << best;
    quit(e);
  }

  // The middle-game position sent before the first "isready" is the one searched (d2d3, a
  // move of the start position, was the answer when the set-up threw it away).
  const std::string middle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("position fen " + middle);
  e.send("isready");
  EXPECT_TRUE(e.waitFor("readyok"));
  e.send("go depth 4");
  std::string best;
  ASSERT_TRUE(e.waitFor("bestmove", &best));
  EXPECT_TRUE(bb::playsLegalMove(middle, best)) << best;
  quit(e);
}

TEST_P(Driver, CommandLineErrorsShowUsageAndExit255) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-report", "1"}, "Error in command line processing.  option expected at argument 2\n"},
      {{"-help"}, "Error. option -help not found.\n"},
      {{"-log", "x.log", "-cpu"}, "Error.  No argument.\n"},
      {{"log", "x.log"}, "Error in command line processing.  option expected at argument 1\n"},
  };
  for (const Case& c : cases) {
    bb::TempDir dir;
    Engine e(program(), c.args, dir.path());
    ASSERT_TRUE(e.started()) << e.error();
    EXPECT_EQ(e.wait(), 255) << c.args[0];
    EXPECT_EQ(e.readStderr(), c.message + usage(program())) << c.args[0];
    EXPECT_EQ(e.drainLines(50), std::vector<std::string>{}) << c.args[0];
    EXPECT_EQ(dir.read("x.log"), "") << "no log is opened before the parse succeeds";
  }
}

TEST_P(Driver, UnknownWordsGoToStandardErrorOnly) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("debug on");
  e.send("xyzzy");
  e.send("");
  e.send(" \t \r");
  e.send("UCI");  // command words are case-sensitive
  e.send("isready");
  std::string line;
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line, "readyok");  // nothing before it
  quit(e);
  EXPECT_EQ(e.readStderr(), BANNER +
                                "UCI_debug      =  0x00f49a52c,\n"
                                "UCI_xyzzy      =  0x010beeda3,\n"
                                "UCI_UCI        =  0x00b882566,\n");
}

TEST_P(Driver, SilentInputKeepsTheProcessAliveAndIdle) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("isready");
  std::string line;
  ASSERT_TRUE(e.readLine(line));
  double before = e.cpuSeconds();
  usleep(1500000);
  EXPECT_TRUE(e.running());
  double used = e.cpuSeconds() - before;
  EXPECT_LT(used, 0.3) << "processor seconds used in 1.5 s of silence";
  quit(e);
}

// At the end of input (the interface closed the pipe or went away without "quit") the
// engine carries out what it has read, a search to its own end, and then exits with 0. A
// search that would wait for "stop" or "ponderhit" answers at once: neither can come.
TEST_P(Driver, EndOfInputEndsTheProcess) {
  const struct {
    const char* input;
    const char* last;  // the start of the last line of standard output; "" for none
  } cases[] = {
      {"", ""},  // the input is at its end from the start
      {"uci\n", "uciok"},
      {"position startpos\ngo depth 6\n", "bestmove "},
      {"position startpos\ngo depth 3\ngo depth 2\nisready\n", "readyok"},
      {"position startpos\ngo infinite\n", "bestmove "},
      {"position startpos\ngo ponder\n", "bestmove "},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\n", "bestmove 0000"},
  };
  for (const auto& c : cases) {
    Engine e(program());
    ASSERT_TRUE(e.started()) << e.error();
    e.sendRaw(c.input);
    e.closeStdin();
    std::vector<std::string> out;
    for (std::string line; e.readLine(line);) out.push_back(line);
    EXPECT_EQ(e.wait(), 0) << c.input;
    if (*c.last) {
      ASSERT_FALSE(out.empty()) << c.input;
      EXPECT_EQ(out.back().rfind(c.last, 0), 0u) << c.input << out.back();
    } else {
      EXPECT_TRUE(out.empty()) << c.input;
    }
  }
}

TEST_P(Driver, LastLineWithoutLineEndRunsAtEndOfInput) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.sendRaw("isready\nquit");
  e.closeStdin();
  std::string line;
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line, "readyok");
  EXPECT_EQ(e.wait(), 0);
}

TEST_P(Driver, LineInPiecesRunsOnceComplete) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.sendRaw("isre");
  usleep(100000);
  e.sendRaw("ady\nq");
  std::string line;
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line, "readyok");
  usleep(100000);
  EXPECT_TRUE(e.running()) << "a half \"quit\" must not run";
  e.sendRaw("uit\n");
  EXPECT_EQ(e.wait(), 0);
  EXPECT_EQ(e.readStderr(), BANNER) << "no piece ran as a word of its own";
}

TEST_P(Driver, NulByteEndsTheLine) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.sendRaw(std::string("isready\0junk\n", 13));
  std::string line;
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line, "readyok");
  e.sendRaw(std::string("uci\0\n", 5));
  std::vector<std::string> lines;
  ASSERT_TRUE(e.waitFor("uciok", nullptr, &lines));
  EXPECT_EQ(lines.size(), 14u);
  // The moves after the NUL are not read.
  e.sendRaw(std::string("position startpos moves e2e4\0 e7e5\n", 35));
  ASSERT_TRUE(e.waitFor("info string fen = ", &line));
  EXPECT_EQ(line, "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -");
  quit(e);
  EXPECT_EQ(e.readStderr(), BANNER) << "no line was taken for an unknown command";
}

TEST_P(Driver, OverLongLineIsDroppedWhole) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  // 29999 characters run; 30000 do not. The long line would be "quit" if it ran in pieces.
  std::string longest = "isready" + std::string(29999 - 7, ' ');
  std::string tooLong = "quit " + std::string(40000, 'x');
  e.send(longest);
  e.send(tooLong);
  e.send(tooLong.substr(0, 30000));
  e.send("isready");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.waitFor("readyok", nullptr, &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"readyok"});
  lines.clear();
  ASSERT_TRUE(e.waitFor("readyok", nullptr, &lines));
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 2; i++) EXPECT_EQ(lines[i].rfind("info string ", 0), 0u) << lines[i];
  quit(e);
  EXPECT_EQ(e.readStderr(), BANNER);
}

TEST_P(Driver, LogRecordsEveryCommandAndAppends) {
  bb::TempDir dir;
  std::string first;
  for (int run = 0; run < 2; run++) {
    Engine e(program(), {"-log", "engine.log"}, dir.path());
    ASSERT_TRUE(e.started()) << e.error();
    e.send("isready");
    e.send("setoption name Ponder value false");
    e.send("setoption name SyzygyPath");
    e.send("setoption name Hash value 0");
    e.send("   ");
    e.send("debug");
    e.send("isready");
    EXPECT_TRUE(e.waitFor("readyok"));
    EXPECT_TRUE(e.waitFor("readyok"));
    quit(e);
    std::string log = dir.read("engine.log");
    if (run == 0) {
      first = log;
      // Start-up may log the table allocation first; the commands follow.
      std::string commands =
                "uci -> isready\n\ncmd = isready\n"
                "uci -> setoption name Ponder value false\n\ncmd = setoption\nPonder set to 0\n"
                "uci -> setoption name SyzygyPath\n\ncmd = setoption\n"
                "option syzygypath (value ) not understood.\n"
                "uci -> setoption name Hash value 0\n\ncmd = setoption\nHash tables turned off\n"
                "uci ->    \n\n"
                "uci -> debug\n\ncmd = debug\n"
                "uci -> isready\n\ncmd = isready\n"
                "uci -> quit\n\ncmd = quit\n";
      ASSERT_GE(log.size(), commands.size()) << log;
      EXPECT_EQ(log.substr(log.size() - commands.size()), commands);
    } else {
      EXPECT_EQ(log, first + first) << "the second run appends";
    }
  }
  // Without -log no file appears.
  bb::TempDir quiet;
  Engine e(program(), {}, quiet.path());
  ASSERT_TRUE(e.started()) << e.error();
  quit(e);
  EXPECT_EQ(system(("test -z \"$(ls -A " + quiet.path() + ")\"").c_str()), 0);
}

TEST_P(Driver, LogThatCannotBeOpenedIsReportedAndSkipped) {
  bb::TempDir dir;
  std::string name = "missing/" + std::string(3000, 'n') + ".log";
  Engine e(program(), {"-log", name, "-cpu", "1"}, dir.path());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("isready");
  EXPECT_TRUE(e.waitFor("readyok"));
  quit(e);
  std::string err = e.readStderr();
  EXPECT_NE(err.find("Cannot open log file"), std::string::npos) << err;
  EXPECT_NE(err.find(BANNER), std::string::npos) << err;
}

TEST_P(Driver, SetoptionReplies) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  std::string longName(3000, 'Q');
  struct Case {
    std::string line, reply;
  } cases[] = {
      {"setoption name Ponder value TRUE", "ponder set ON"},
      {"setoption name Ponder value yes", "ponder set OFF"},
      {"setoption name Ponder", "ponder set OFF"},
      {"setoption name SyzygyPath value /tb", "info string syzygypath not recognized"},
      // The analysis options: the value taken, or a value out of range cut to it.
      {"setoption name Clear Hash", "info string Hash cleared"},
      {"setoption name MultiPV value 3", "info string MultiPV is now 3"},
      {"setoption name multipv value 0", "info string MultiPV must be 1 to 256, 0 taken as 1"},
      {"setoption name MultiPV value 257", "info string MultiPV must be 1 to 256, 257 taken as 256"},
      {"setoption name MultiPV value many", "info string MultiPV must be 1 to 256, many taken as 1"},
      {"setoption name Move Overhead value 100", "info string Move Overhead is now 100 ms"},
      {"setoption name Move Overhead value -1",
       "info string Move Overhead must be 0 to 5000, -1 taken as 0"},
      {"setoption name Move Overhead value 6000",
       "info string Move Overhead must be 0 to 5000, 6000 taken as 5000"},
      // The strength options.
      {"setoption name UCI_LimitStrength value true", "info string UCI_LimitStrength is now true"},
      {"setoption name uci_limitstrength value no", "info string UCI_LimitStrength is now false"},
      {"setoption name UCI_Elo value 1700", "info string UCI_Elo is now 1700"},
      {"setoption name UCI_Elo value 3000", "info string UCI_Elo must be 1200 to 2200, 3000 taken as 2200"},
      {"setoption name UCI_Elo value 800", "info string UCI_Elo must be 1200 to 2200, 800 taken as 1200"},
      {"setoption name Strength Seed value 42", "info string Strength Seed is now 42"},
      {"setoption ignored name  UCI_Opponent   value GM 2800 human x",
       "info string uci_opponent not recognized"},
      {"setoption name " + longName + " value " + longName,
       "info string " + std::string(3000, 'q') + " not recognized"},
      {"setoption", "info string  not recognized"},
      {"setoption name personalityFile", "info string personality file parse error"},
  };
  for (const Case& c : cases) {
    e.send(c.line);
    std::string line;
    ASSERT_TRUE(e.readLine(line)) << c.line;
    EXPECT_EQ(line, c.reply) << c.line;
  }
  // The path comes from the raw line: case and inner blanks kept, the line end removed.
  e.send("setoption name personalityFile value   /nonexistent/My Dir/P.txt\r");
  std::string line;
  ASSERT_TRUE(e.waitFor("info string personality file = ", &line));
  EXPECT_EQ(line, "info string personality file = |/nonexistent/My Dir/P.txt|");
  quit(e);
}

TEST_P(Driver, PositionReplies) {
  struct Case {
    std::string line, fen;
  } cases[] = {
      {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
      {"position startpos moves e2e4 e7e5",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -"},
      {"position fen 8/8/8/8/8/8/8/4K2k w - - 0 1 moves e1e2", "8/8/8/8/8/8/4K3/7k b - -"},
      {"position fen 8/8/8/8/8/8/8/4K2k w - -", "8/8/8/8/8/8/8/4K2k w - -"},
      // Fewer fields: what is there is read, and "moves" ends the fields.
      {"position fen 8/8/8/8/8/8/8/4K2k b", "8/8/8/8/8/8/8/4K2k b - -"},
      {"position fen 8/8/8/8/8/8/8/4K2k w moves e1d1", "8/8/8/8/8/8/8/3K3k b - -"},
  };
  for (const Case& c : cases) EXPECT_EQ(fenReply(c.line), "info string fen = " + c.fen) << c.line;
}

TEST_P(Driver, PositionMoveListProblems) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  // A move that is not there stops the list at it, named in a reply.
  e.send("position startpos moves e2e4 e7e8Q e7e5");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.waitFor("info string fen = ", nullptr, &lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("e7e8Q"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -");

  // More moves than the game history holds: cut at 1023 with a reply.
  std::string moves;
  const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 1100; i++) moves += std::string(" ") + shuffle[i % 4];
  e.send("position startpos moves" + moves);
  lines.clear();
  ASSERT_TRUE(e.waitFor("info string fen = ", nullptr, &lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("info string ", 0), 0u);
  // 1023 moves: three full turns of four and then g1f3 g8f6 f3g1.
  EXPECT_EQ(lines[1], "info string fen = rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b - -");
  e.send("isready");
  EXPECT_TRUE(e.waitFor("readyok"));
  quit(e);
}

TEST_P(Driver, FatalPositionErrors) {
  struct Case {
    std::string line, stderrText;
  } cases[] = {
      {"position foo", "Error here!\n"},
      {"position", "Error here!\n"},
      {"position fen 8/8/8/8/8/8/8/4K2k x - -", "Error in ctm for fen"},
  };
  for (const Case& c : cases) {
    Engine e(program());
    ASSERT_TRUE(e.started()) << e.error();
    e.send(c.line);
    EXPECT_EQ(e.wait(), 1) << c.line;
    std::string err = e.readStderr();
    EXPECT_EQ(err.rfind(BANNER + c.stderrText, 0), 0u) << c.line << ": " << err;
    EXPECT_EQ(e.drainLines(50), std::vector<std::string>{}) << c.line;
  }
}

TEST_P(Driver, StandardInputThatCannotBeMadeNonBlocking) {
  // Descriptor 0 closed: reading its status flags fails.
  Engine e("/bin/sh", {"-c", "exec \"$0\" 0<&-", program()});
  ASSERT_TRUE(e.started()) << e.error();
  EXPECT_EQ(e.wait(), 1);
  EXPECT_EQ(e.readStderr(), "Error with fcntl\n");
}

// "go" always answers, even when the position cannot be searched or the clock is nonsense.
TEST_P(Driver, GoAlwaysAnswersQuickly) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  std::string line;
  e.send("go depth 1");  // no "position" and no "isready" yet: the start position
  ASSERT_TRUE(e.waitFor("bestmove ", &line));
  EXPECT_NE(line, "bestmove 0000");
  e.send("position fen 8/8/8/8/8/8/8/K7 w - -");
  e.send("go depth 1");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.waitFor("bestmove ", &line, &lines));
  EXPECT_EQ(line, "bestmove 0000");
  EXPECT_EQ(lines[1].rfind("info string ", 0), 0u) << lines[1];
  // Negative clocks count as 0, and a keyword without its value is skipped: both give the
  // smallest budget, so the answer comes at once rather than after an enormous budget.
  e.send("position startpos");
  for (const char* go : {"go wtime -1000 btime -1000 winc -5 binc -5", "go movestogo -5 wtime 100",
                         "go wtime"}) {
    e.send(go);
    EXPECT_TRUE(e.waitFor("bestmove ", nullptr, nullptr, 3000)) << go;
  }
  quit(e);
}

TEST_P(Driver, HashTableThatCannotBeAllocated) {
  if (is64()) GTEST_SKIP() << "only the 32-bit build is sure to lack 4096 megabytes";
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("setoption name Hash value 4096");
  std::string line;
  ASSERT_TRUE(e.readLine(line));
  EXPECT_EQ(line.rfind("info string ", 0), 0u) << line;
  EXPECT_NE(line.find("OFF"), std::string::npos) << line;
  e.send("go depth 3");  // and the engine goes on without a table
  EXPECT_TRUE(e.waitFor("bestmove "));
  quit(e);
}

// Commands that would change the game or the table wait until the search has ended; the
// ones meant for the search act at once, and "quit" ends even a search.
TEST_P(Driver, CommandsDuringASearch) {
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  e.send("go infinite");
  usleep(200000);
  e.send("position startpos moves e2e4");
  e.send("isready");
  std::string line;
  ASSERT_TRUE(e.waitFor("readyok", &line));
  e.send("stop");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.waitFor("info string fen = ", &line, &lines));
  EXPECT_EQ(line, "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].rfind("bestmove ", 0), 0u) << "the position waits for bestmove";

  e.send("go infinite");
  usleep(200000);
  quit(e);
}

}  // namespace
