// varn-tool bench: the node signature and the speed of the engine programs.
//
// Each program is started afresh (the transposition table and the history persist between
// searches inside one process, so only a fresh process in a fixed order gives a repeatable
// count), given a 32 MB table, and searches every bench position to its fixed depth. The sum
// of the node counts of the last "info" line of each search is the signature: a change that
// does not mean to alter the search must leave it as it was, in both word sizes.
//
// With -personality FILE each program loads that file before the first search: a file that
// holds the compiled-in weights gives the signature unchanged.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/driver.h"
#include "tools/varn-tool/arguments.h"
#include "tools/varn-tool/match/match.h"
#include "tools/varn-tool/tool.h"

namespace {

struct BenchResult {
  bool ok = false;
  std::uint64_t nodes = 0;
  double seconds = 0;
  std::vector<std::uint64_t> positionNodes;
  std::vector<std::string> bestMoves;
};

// One position a line: "FEN ; depth" (the engine's own bench reads its list alike).
bool readPositions(const std::string& file, std::vector<BenchPosition>& out) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "bench: cannot read %s\n", file.c_str());
    return false;
  }
  int badLine = 0;
  if (!readBenchPositions(in, out, badLine)) {
    std::fprintf(stderr, "bench: %s:%d: expected \"FEN ; depth\"\n", file.c_str(), badLine);
    return false;
  }
  if (out.empty()) {
    std::fprintf(stderr, "bench: no positions in %s\n", file.c_str());
    return false;
  }
  return true;
}

// The value of the word after key in an "info" line, or -1.
long long infoValue(const std::string& line, const char* key) {
  std::string k = std::string(" ") + key + " ";
  size_t p = line.find(k);
  if (p == std::string::npos) return -1;
  return std::strtoll(line.c_str() + p + k.size(), nullptr, 10);
}

BenchResult runBench(const std::string& program, const std::vector<BenchPosition>& positions,
                     const std::string& personality, bool verbose) {
  BenchResult r;
  EnginePipe engine;
  std::string line;
  if (!engine.start(program) || !engine.send("uci") || !engine.waitFor("uciok", line, 10)) {
    std::fprintf(stderr, "bench: %s does not answer \"uci\"\n", program.c_str());
    return r;
  }
  engine.send("setoption name Hash value 32");
  if (!personality.empty()) {
    // The loader's reply comes first, then the echo of the name; a file the engine cannot
    // read would leave the defaults in place and give a signature that proves nothing.
    engine.send("setoption name personalityFile value " + personality);
    std::string reply, loaded;
    while (engine.readLine(reply, 10) && reply.compare(0, 31, "info string personality file = ") != 0)
      if (reply.find(" parameters changed out of ") != std::string::npos) loaded = reply;
    if (loaded.empty()) {
      std::fprintf(stderr, "bench: %s did not load %s\n", program.c_str(), personality.c_str());
      return r;
    }
    if (verbose) std::printf("%s\n", loaded.c_str());
  }
  engine.send("isready");
  if (!engine.waitFor("readyok", line, 10)) {
    std::fprintf(stderr, "bench: %s does not answer \"isready\"\n", program.c_str());
    return r;
  }
  for (const BenchPosition& p : positions) {
    engine.send("position fen " + p.fen);
    const double start = EnginePipe::now();
    engine.send("go depth " + std::to_string(p.depth));
    std::uint64_t nodes = 0;
    std::string best;
    for (;;) {
      if (!engine.readLine(line, 300)) {
        std::fprintf(stderr, "bench: %s gave no \"bestmove\" for %s\n", program.c_str(), p.fen.c_str());
        return r;
      }
      if (line.compare(0, 11, "info depth ") == 0) {
        long long n = infoValue(line, "nodes");
        if (n >= 0) nodes = std::uint64_t(n);
      } else if (line.compare(0, 9, "bestmove ") == 0) {
        size_t e = line.find(' ', 9);
        best = line.substr(9, e == std::string::npos ? std::string::npos : e - 9);
        break;
      }
    }
    r.seconds += EnginePipe::now() - start;
    r.nodes += nodes;
    r.positionNodes.push_back(nodes);
    r.bestMoves.push_back(best);
    if (verbose)
      std::printf("%12" PRIu64 "  %-6s  %s ; %d\n", nodes, best.c_str(), p.fen.c_str(), p.depth);
  }
  r.ok = true;
  return r;
}

// The bench positions: the source tree's file above build/, else the copy an installed
// varn-tool finds beside its own folder (make install's PREFIX/bin and PREFIX/share/varn,
// the Debian package's /usr/games and /usr/share/games/varn).
std::string defaultPositions() {
  const char* const places[] = {"../tests/data/search/bench.txt", "../share/varn/bench.txt",
                                "../share/games/varn/bench.txt"};
  for (const char* place : places)
    if (access(besideTool(place).c_str(), R_OK) == 0) return besideTool(place);
  return besideTool(places[0]);
}

int benchUsage() {
  std::fprintf(stderr,
               "usage: varn-tool bench [-f POSITIONS] [-personality FILE] [-v] [ENGINE...]\n"
               "  POSITIONS  lines of \"FEN ; depth\" (default: tests/data/search/bench.txt of the\n"
               "             source tree above varn-tool, or the installed share/varn/bench.txt)\n"
               "  FILE       a personality file each engine loads before the first search\n"
               "  ENGINE     engine programs (default: varn64 and varn32 beside varn-tool)\n");
  return 2;
}

}  // namespace

int toolBench(int argc, char** argv) {
  std::string file = defaultPositions();
  std::string personality;
  bool verbose = false;
  std::vector<std::string> programs;
  for (Arguments args{argc, argv}; args.more(); args.advance()) {
    const std::string a = args.current();
    bool ok = true;
    if (a == "-f") {
      ok = args.nextText(file);
    } else if (a == "-personality") {
      ok = args.nextText(personality);
    } else if (a == "-v") {
      verbose = true;
    } else if (a[0] == '-') {
      refuseUnknownOption("bench", a);
      return benchUsage();
    } else {
      programs.push_back(a);
    }
    if (!ok) {
      refuseBadValue("bench", a);
      return benchUsage();
    }
  }
  if (programs.empty()) programs = {besideTool("varn64"), besideTool("varn32")};

  std::vector<BenchPosition> positions;
  if (!readPositions(file, positions)) return 1;
  std::printf("bench: %zu positions from %s\n", positions.size(), file.c_str());

  std::vector<BenchResult> results;
  for (const std::string& program : programs) {
    if (verbose) std::printf("%s:\n", program.c_str());
    BenchResult r = runBench(program, positions, personality, verbose);
    if (!r.ok) return 1;
    const double nps = r.seconds > 0 ? double(r.nodes) / r.seconds : 0;
    std::printf("%s: nodes %" PRIu64 "  time %.3f s  nps %.0f\n", program.c_str(), r.nodes, r.seconds, nps);
    results.push_back(std::move(r));
  }

  // Every program must give the same counts and the same moves.
  bool agree = true;
  for (size_t k = 1; k < results.size(); ++k)
    for (size_t i = 0; i < positions.size(); ++i)
      if (results[k].positionNodes[i] != results[0].positionNodes[i] ||
          results[k].bestMoves[i] != results[0].bestMoves[i]) {
        std::printf("differs: %s and %s on %s (%" PRIu64 " %s / %" PRIu64 " %s)\n", programs[0].c_str(),
                    programs[k].c_str(), positions[i].fen.c_str(), results[0].positionNodes[i],
                    results[0].bestMoves[i].c_str(), results[k].positionNodes[i], results[k].bestMoves[i].c_str());
        agree = false;
      }
  if (!agree) return 1;
  std::printf("signature %" PRIu64 "\n", results[0].nodes);
  return 0;
}
