// Bad input against both real programs: set-ups the engine refuses, a long session that
// mixes games with garbage, and a short session under valgrind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

using bb::Engine;

class Hardening : public bb::EngineTest {
 protected:
  static void quit(Engine& e) {
    e.send("quit");
    EXPECT_EQ(e.wait(), 0);
  }
};
VARN_BOTH_ENGINES(Hardening);

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Every set-up the engine cannot play from is refused the same way: one "info string" line
// naming the rule, the echo of what was read, no moves made, and "go" answers 0000 at once.
TEST_P(Hardening, UnplayablePositionsAreRefused) {
  struct Case {
    const char* fen;
    const char* rule;
  } cases[] = {
      {"8/8/8/8/8/8/8/4K3 w - -", "king"},
      {"4k3/8/8/8/8/8/8/3KK3 w - -", "king"},
      {"4k3/8/8/8/8/N7/NNNNNNNN/RRRRKRRR w - -", "16 pieces"},
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - -", "8 pawns"},
      {"P3k3/8/8/8/8/8/8/4K3 w - -", "first or last rank"},
      {"4k3/8/8/8/8/8/8/p3K3 b - -", "first or last rank"},
      {"4k3/8/8/8/8/8/8/4K2r b - -", "not to move is in check"},
      {"qqqqqqqq/qqqqqqqq/qqqqqqqq/8/8/8/8/K6k w - -", "16 pieces"},
  };
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    e.send(std::string("position fen ") + c.fen + " moves e1e2");
    ASSERT_TRUE(e.waitFor("info string fen = ", nullptr, &lines)) << c.fen;
    ASSERT_EQ(lines.size(), 2u) << c.fen;
    EXPECT_TRUE(startsWith(lines[0], "info string position refused: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.rule), std::string::npos) << lines[0];
    std::string fen = c.fen;
    std::size_t blank = fen.find(' ');
    EXPECT_EQ(lines[1], "info string fen = " + fen.substr(0, blank) + " " + fen[blank + 1] + " - -");
    lines.clear();
    e.send("go depth 3");
    std::string best;
    ASSERT_TRUE(e.waitFor("bestmove ", &best, &lines)) << c.fen;
    EXPECT_EQ(best, "bestmove 0000") << c.fen;
    ASSERT_EQ(lines.size(), 2u) << c.fen;
    EXPECT_TRUE(startsWith(lines[0], "info string position refused: ")) << lines[0];
  }

  // At the limits: 16 pieces and 8 pawns a side, and the side to move in check, are fine.
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",
                          "4k3/8/8/8/8/8/8/4K2r w - -"}) {
    std::vector<std::string> lines;
    e.send(std::string("position fen ") + fen);
    ASSERT_TRUE(e.waitFor("info string fen = ", nullptr, &lines)) << fen;
    EXPECT_EQ(lines.size(), 1u) << lines[0];
    e.send("go depth 2");
    std::string best;
    ASSERT_TRUE(e.waitFor("bestmove ", &best)) << fen;
    EXPECT_NE(best, "bestmove 0000") << fen;
  }

  // A move of the list that leaves its own king attacked ends the list there.
  std::vector<std::string> lines;
  e.send("position fen 4k3/4r3/8/8/8/8/8/4K3 w - - moves e1d1 e8d8 d1e2 d8c8");
  ASSERT_TRUE(e.waitFor("info string fen = ", nullptr, &lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "info string move d1e2 is illegal here, the moves from it on are ignored");
  EXPECT_EQ(lines[1], "info string fen = 3k4/4r3/8/8/8/8/8/3K4 w - -");
  quit(e);
}

// ---------------------------------------------------------------------------------------
// A long session: games, searches of every kind, options and garbage, interleaved. Every
// "go" must get exactly one "bestmove" and every "isready" one "readyok", to the end.

struct Rng {
  std::uint64_t s;
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return std::uint32_t(s >> 11);
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }
};

// The interpreter knows its command words by this hash alone (5381, then h * 33 + c for each
// byte taken as signed), so a garbage word with a command's hash would be that command.
std::uint32_t commandHash(const std::string& word) {
  std::uint32_t h = 5381;
  for (char c : word) h = h * 33u + std::uint32_t(std::int32_t(static_cast<signed char>(c)));
  return h;
}

// A line of random bytes whose first word is no command (so nothing ends the process and
// nothing starts a search).
std::string garbage(Rng& rng) {
  static const std::uint32_t commands[] = {
      commandHash("uci"),  commandHash("isready"),   commandHash("position"),
      commandHash("go"),   commandHash("stop"),      commandHash("ponderhit"),
      commandHash("quit"), commandHash("setoption"), commandHash("ucinewgame")};
  for (;;) {
    std::string line;
    std::uint32_t length = rng.below(4) == 0 ? 200 + rng.below(2000) : rng.below(40);
    for (std::uint32_t i = 0; i < length; i++) {
      char c = char(rng.below(3) ? ' ' + rng.below(95) : rng.below(256));
      if (c != '\n') line += c;
    }
    std::string first;
    bool command = false;
    // The interpreter splits at blanks, tabs, CR and LF only.
    std::size_t a = line.find_first_not_of(" \t\r");
    if (a != std::string::npos) {
      std::size_t b = line.find_first_of(" \t\r", a);
      first = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
      for (std::uint32_t h : commands) command = command || commandHash(first) == h;
    }
    if (!command) return line;
  }
}

// A random board with a good side letter: refused or played, never a crash.
std::string randomFen(Rng& rng) {
  static const char letters[] = "pnbrqkPNBRQK12345678/x";
  std::string board;
  for (std::uint32_t n = 4 + rng.below(70); n > 0; n--) board += letters[rng.below(22)];
  return board + (rng.below(2) ? " w " : " b ") + (rng.below(2) ? "KQkq" : "-") +
         (rng.below(3) ? " -" : " e3");
}

TEST_P(Hardening, LongSessionKeepsAnswering) {
  const bool sanitized = std::getenv("VARN_SANITIZED") != nullptr;
  Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  bb::TempDir dir;
  dir.write("weights.txt", bb::readFile(VARN_TEST_DATA "/eval/defaults.txt"));

  // A long legal game: an opening, then knight shuffles.
  std::string game = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";
  for (int i = 0; i < 120; i++) game += " f3g1 f6g8 g1f3 g8f6";

  Rng rng{0x9e3779b97f4a7c15ULL ^ std::uint64_t(is64())};
  int goes = 0, readies = 0;
  std::vector<std::string> out;
  const int rounds = sanitized ? 120 : 300;
  for (int round = 0; round < rounds; round++) {
    switch (rng.below(14)) {
      case 0: e.send(game); break;
      case 1: e.send(game + " e1e2 zzzz a1a1"); break;
      case 2: e.send("position fen " + randomFen(rng)); break;
      case 3: e.send("go depth " + std::to_string(1 + rng.below(4))), goes++; break;
      case 4: e.send("go movetime " + std::to_string(rng.below(60))), goes++; break;
      case 5:
        e.send("go wtime " + std::to_string(int(rng.below(3000)) - 500) + " btime 900 winc 10");
        goes++;
        break;
      case 6:  // commands that arrive during a search wait for its end
        e.send("go infinite");
        goes++;
        e.send(garbage(rng));
        e.send("position startpos moves d2d4");
        e.send("setoption name Hash value 2");
        e.send("isready");
        readies++;
        usleep(20000);
        e.send("stop");
        break;
      case 7:
        e.send("go ponder movetime 40");
        goes++;
        usleep(10000);
        e.send(rng.below(2) ? "ponderhit" : "stop");
        break;
      case 8: e.send("setoption name Hash value " + std::to_string(rng.below(3) * 8)); break;
      case 9:
        e.send("setoption name personalityFile value " +
               (rng.below(2) ? dir.file("weights.txt") : dir.file("missing.txt")));
        break;
      case 10: e.send("isready"), readies++; break;
      case 11: e.sendRaw(std::string(30000 + rng.below(5000), 'x') + "\n"); break;
      case 12: e.send("go wtime"), goes++; break;
      default: e.send(garbage(rng)); break;
    }
    // Now and then catch up, so the pipes never fill.
    if (round % 10 == 9) {
      e.send("isready");
      readies++;
      ASSERT_TRUE(e.waitFor("readyok", nullptr, &out, 60000)) << "round " << round;
      // The last readyok may overtake a search's bestmove; the rest must be in.
    }
  }
  e.send("isready");
  readies++;
  int bestmoves = 0, readyoks = 0;
  auto count = [&] {
    bestmoves = readyoks = 0;
    for (const std::string& l : out) {
      bestmoves += startsWith(l, "bestmove ");
      readyoks += l == "readyok";
    }
  };
  // A "stop" that reached an earlier search leaves a later "go infinite" (put off while that
  // search ran) waiting for one of its own: send it when the engine falls silent.
  int silences = 0;
  for (count(); bestmoves < goes || readyoks < readies; count()) {
    std::string line;
    if (e.readLine(line, 2000)) {
      out.push_back(line);
      continue;
    }
    ASSERT_LT(++silences, 30) << bestmoves << " of " << goes << " bestmoves, " << readyoks
                              << " of " << readies;
    e.send("stop");
  }
  for (const std::string& l : e.drainLines(500)) out.push_back(l);
  count();
  EXPECT_EQ(bestmoves, goes);
  EXPECT_EQ(readyoks, readies);
  quit(e);
}

// ---------------------------------------------------------------------------------------
// memcheck: no invalid access and no lost memory in a short session with searches.

std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
  return "";
}

TEST_P(Hardening, ValgrindFindsNothing) {
  if (std::getenv("VARN_SANITIZED"))
    GTEST_SKIP() << "valgrind cannot run sanitizer builds";
  std::string valgrind = findInPath("valgrind");
  if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";
  bb::TempDir dir;
  dir.write("weights.txt", bb::readFile(VARN_TEST_DATA "/eval/defaults.txt"));
  Engine e(valgrind, {"--error-exitcode=99", "--leak-check=full",
                      "--errors-for-leak-kinds=definite,indirect",
                      "--show-leak-kinds=definite,indirect", "-q", program()});
  ASSERT_TRUE(e.started()) << e.error();
  const int slow = 120000;
  e.send("uci");
  if (!e.waitFor("uciok", nullptr, nullptr, slow)) {
    std::string err = e.readStderr(2000);
    // Debian's valgrind runs 32-bit programs only with the 32-bit C library's symbols.
    if (err.find("Fatal error at startup") != std::string::npos)
      GTEST_SKIP() << "valgrind cannot start this program here (for the 32-bit build it needs "
                      "libc6-dbg:i386): "
                   << err.substr(0, 200);
    FAIL() << err;
  }
  e.send("setoption name Hash value 1");
  e.send("isready");
  ASSERT_TRUE(e.waitFor("readyok", nullptr, nullptr, slow));
  e.send("position startpos moves e2e4 e7e5 g1f3");
  e.send("go depth 4");
  ASSERT_TRUE(e.waitFor("bestmove ", nullptr, nullptr, slow));
  e.send("position fen 4k3/8/8/8/8/8/8/4K2r b - - moves e8e7");
  e.send("go depth 2");
  ASSERT_TRUE(e.waitFor("bestmove 0000", nullptr, nullptr, slow));
  e.send("setoption name personalityFile value " + dir.file("weights.txt"));
  e.send("setoption name Hash value 0");
  e.send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  e.send("go movetime 300");
  e.send(std::string(31000, 'y'));
  ASSERT_TRUE(e.waitFor("bestmove ", nullptr, nullptr, slow));
  e.send("quit");
  EXPECT_EQ(e.wait(slow), 0) << e.readStderr(1000);
}

}  // namespace
