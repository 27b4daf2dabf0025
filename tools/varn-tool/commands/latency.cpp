// varn-tool latency: how long "go movetime N" really takes, seen from the interface.
//
// For each engine program (one process each) and each move time, every position is set up
// (and "isready" answered, so that setting it up is not counted), then the time runs from
// writing "go movetime N" to reading "bestmove". The figures: the longest, mean and
// shortest reply per move time and the longest one's excess over N, with the load average
// of the machine before and after (the figures mean little on a busy machine).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/varn-tool/match/match.h"
#include "tools/varn-tool/tool.h"

namespace {

// Openings, middlegames and endgames without a quick mate, which would answer early.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/8 b - - 0 1",
    "8/8/1P6/5pr1/8/4R3/7k/2K5 w - - 0 1",
    "8/8/3P3k/8/1p6/8/1P6/1K3n2 b - - 0 1",
    "8/R7/2q5/8/6k1/8/1P5p/K6R w - - 0 124",
};
const int MOVE_TIMES[] = {50, 100, 300, 1000};

std::string loadAverage() {
  FILE* f = std::fopen("/proc/loadavg", "r");
  char text[64] = "?";
  if (f) {
    if (!std::fgets(text, sizeof text, f)) text[0] = 0;
    std::fclose(f);
  }
  std::string s = text;
  // The three averages only.
  size_t cut = 0;
  for (int fields = 0; cut < s.size() && fields < 3; ++cut)
    if (s[cut] == ' ') ++fields;
  return s.substr(0, cut ? cut - 1 : s.size());
}

bool measure(const std::string& program) {
  EnginePipe e;
  std::string reply;
  if (!e.start(program) || !e.send("uci") || !e.waitFor("uciok", reply, 10)) {
    std::fprintf(stderr, "latency: %s does not start\n", program.c_str());
    return false;
  }
  std::printf("%s\n", program.c_str());
  for (int n : MOVE_TIMES) {
    std::vector<double> ms;
    for (const char* fen : POSITIONS) {
      e.send(std::string("position fen ") + fen);
      e.send("isready");
      if (!e.waitFor("readyok", reply, 10)) return false;
      const double t0 = EnginePipe::now();
      e.send("go movetime " + std::to_string(n));
      if (!e.waitFor("bestmove ", reply, n / 1000.0 + 10)) {
        std::fprintf(stderr, "latency: %s gave no bestmove for %s\n", program.c_str(), fen);
        return false;
      }
      ms.push_back((EnginePipe::now() - t0) * 1000);
    }
    double sum = 0;
    for (double t : ms) sum += t;
    const double longest = *std::max_element(ms.begin(), ms.end());
    std::printf("  movetime %4d: %zu replies, longest %7.2f ms (%+6.2f), mean %7.2f ms, shortest %7.2f ms\n",
                n, ms.size(), longest, longest - n, sum / double(ms.size()),
                *std::min_element(ms.begin(), ms.end()));
    std::fflush(stdout);
  }
  return true;
}

}  // namespace

int toolLatency(int argc, char** argv) {
  std::vector<std::string> programs;
  for (int i = 0; i < argc; ++i) {
    if (argv[i][0] == '-') {
      std::fprintf(stderr,
                   "usage: varn-tool latency [ENGINE...]\n"
                   "  \"go movetime N\" for N = 50, 100, 300 and 1000 on 20 positions each: the time\n"
                   "  from writing \"go\" to reading \"bestmove\" (default: varn64 and varn32 beside\n"
                   "  varn-tool)\n");
      return 2;
    }
    programs.push_back(argv[i]);
  }
  if (programs.empty()) programs = {besideTool("varn64"), besideTool("varn32")};
  std::printf("load average before: %s\n", loadAverage().c_str());
  bool ok = true;
  for (const std::string& p : programs) ok = measure(p) && ok;
  std::printf("load average after:  %s\n", loadAverage().c_str());
  return ok ? 0 : 1;
}
