#include <benchmark/benchmark.h>

#include "driver/driver.h"

static void placeholder(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(0);
}
BENCHMARK(placeholder);

BENCHMARK_MAIN();
