// The bench on the engine's own command line ("varn64 bench"): the built-in positions searched
// as varn-tool bench has a fresh engine search them, through the same commands, and the total
// printed in the form the testing frameworks read (OpenBench takes the last line that holds
// "N nodes" and "M nps").
#include <cinttypes>
#include <cstdlib>
#include <sstream>

#include "driver/driver.h"
#include "search/search.h"

namespace {

std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool readBenchPositions(std::istream& in, std::vector<BenchPosition>& out, int& badLine) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t semi = line.find(';');
    const int depth = semi == std::string::npos ? 0 : std::atoi(line.c_str() + semi + 1);
    if (depth < 1 || depth > 99) {
      badLine = number;
      return false;
    }
    out.push_back({trimmed(line.substr(0, semi)), depth});
  }
  return true;
}

int runBench() {
  std::istringstream text(BENCH_POSITIONS);
  std::vector<BenchPosition> positions;
  int badLine = 0;
  if (!readBenchPositions(text, positions, badLine) || positions.empty()) {
    std::fprintf(stderr, "bench: the built-in positions are damaged (line %d)\n", badLine);
    return 1;
  }
  // The engine as started: its 32 MB table, one thread, the default weights.
  std::uint64_t total = 0;
  double seconds = 0;
  for (const BenchPosition& p : positions) {
    uciMuted = true;
    uciRunLine("position fen " + p.fen);
    nodeCount = 0;  // a position without a move is not searched: it counts no nodes
    const double start = monotonicNow();
    uciRunLine("go depth " + std::to_string(p.depth));
    seconds += monotonicNow() - start;
    uciMuted = false;
    const std::uint64_t nodes = searchNodes();  // those of the last finished iteration
    total += nodes;
    uciOut("%12" PRIu64 "  %-6s  %s ; %d\n", nodes, bestMoveText, p.fen.c_str(), p.depth);
  }
  const std::uint64_t nps = seconds > 0 ? std::uint64_t(double(total) / seconds) : 0;
  uciOut("%zu positions, %.3f seconds\n", positions.size(), seconds);
  uciOut("%" PRIu64 " nodes %" PRIu64 " nps\n", total, nps);
  return 0;
}
