// Evaluation speed: evaluations per second over a fixed set of positions from seeded random
// games, with both caches emptied before every pass (cold) and with every score cached
// (warm); the pawn-structure evaluation alone; and the start-up cost of the king-and-pawn
// table. Figures only; nothing is asserted.
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/driver.h"
#include "eval/evaltables.h"
#include "movegen/movegen.h"

namespace {

// Builds the set on the first call and returns the same vector afterwards. The fixed seed gives
// every benchmark and every run the same positions, which keeps figures comparable. The first call
// also runs initTables, so each evaluation benchmark must come here before it evaluates.
const std::vector<Position>& benchPositions() {
  static std::vector<Position> positions = [] {
    initTables();
    std::vector<Position> out;
    std::uint32_t seed = 7;
    // Unsigned arithmetic wraps modulo 2^32. From seed 7 the first draw is 1025555898; with the 20
    // legal moves of the start position, % 20 picks legal[18].
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int game = 0; game < 40; game++) {
      // 120 plies need 121 records, since the last move is made into line[120]. A child points
      // back to its parent, so the records must not move during a game.
      Position line[121];
      readFen(line[0], "");
      // readFen leaves psq and phase unset, and make updates them from the parent, so the root
      // needs them first.
      line[0].psq = computePsq(line[0]);
      line[0].phase = computePhase(line[0]);
      for (int ply = 0; ply < 120; ply++) {
        Position& pos = line[ply];
        Position copy = pos;
        // line ends with its game, so a kept parent pointer would dangle.
        copy.prev = nullptr;
        out.push_back(copy);
        Move moves[256], legal[256];
        int n = genAllMoves(pos, moves), k = 0;
        for (int i = 0; i < n; i++) {
          Position child;
          if (make(pos, child, moves[i]) && !kingInCheck(child, sideToMove(pos))) legal[k++] = moves[i];
        }
        // Mate or stalemate ends the game, and the modulo below never sees zero.
        if (k == 0) break;
        make(pos, line[ply + 1], legal[next() % k]);
      }
    }
    return out;
  }();
  return positions;
}

void evaluateCold(benchmark::State& state) {
  const std::vector<Position>& positions = benchPositions();
  for (auto _ : state) {
    state.PauseTiming();
    // Cleared once a pass, not once a position: the start position occurs 40 times in the set, so
    // repeats may still hit.
    clearEvalCaches();
    state.ResumeTiming();
    int sum = 0;
    for (const Position& p : positions) sum += evaluate(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(positions.size()));
  state.counters["positions"] = double(positions.size());
}
BENCHMARK(evaluateCold)->Unit(benchmark::kMicrosecond);

void evaluateWarm(benchmark::State& state) {
  // 4096 slots: only the first positions stay cached, as in a real search.
  const std::vector<Position>& positions = benchPositions();
  std::vector<Position> few(positions.begin(), positions.begin() + 1000);
  clearEvalCaches();
  // An untimed pass fills the caches before measurement starts.
  for (const Position& p : few) evaluate(p);
  for (auto _ : state) {
    int sum = 0;
    for (const Position& p : few) sum += evaluate(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(few.size()));
}
BENCHMARK(evaluateWarm)->Unit(benchmark::kMicrosecond);

void pawnStructureCold(benchmark::State& state) {
  const std::vector<Position>& positions = benchPositions();
  for (auto _ : state) {
    state.PauseTiming();
    clearEvalCaches();
    state.ResumeTiming();
    ScorePair sum = 0;
    const EtableEntry* entry;
    for (const Position& p : positions) sum += pawnKingEval(p, entry);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(positions.size()));
}
BENCHMARK(pawnStructureCold)->Unit(benchmark::kMicrosecond);

void kpkTableAtStartUp(benchmark::State& state) {
  for (auto _ : state) {
    initKpk();
    benchmark::DoNotOptimize(kpkTable[100]);
  }
}
BENCHMARK(kpkTableAtStartUp)->Unit(benchmark::kMillisecond);

void rebuildTables(benchmark::State& state) {
  // Called only for its effect: the tables are set up outside the timed loop.
  benchPositions();
  for (auto _ : state) rebuildEvalTables();
}
BENCHMARK(rebuildTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
