// perft speed: leaf nodes per second of the full legal tree (generator, make, legality test).
#include <benchmark/benchmark.h>

#include "movegen/perft.h"
#include "driver/driver.h"

namespace {

void perftBench(benchmark::State& state, const char* fen, int depth) {
  // The library may call this function several times for one benchmark, so the flag keeps table
  // set-up to once per process.
  static bool ready = false;
  if (!ready) {
    initTables();
    ready = true;
  }
  Position pos{};
  readFen(pos, fen);
  std::uint64_t leaves = 0;
  for (auto _ : state) {
    std::uint64_t n = perft(pos, depth);
    benchmark::DoNotOptimize(n);
    leaves += n;
  }
  // Leaves per iteration equal the perft number, 4865609 for the start position at depth 5, so a
  // wrong count shows up here.
  state.counters["leaves"] = benchmark::Counter(double(leaves) / double(state.iterations()));
  state.counters["leaves/s"] = benchmark::Counter(double(leaves), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(perftBench, start_depth5, START_FEN, 5)->Unit(benchmark::kMillisecond);
// Fixed at one pass: the tree has 119060324 leaves.
BENCHMARK_CAPTURE(perftBench, start_depth6, START_FEN, 6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(perftBench, kiwipete_depth4,
                  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
