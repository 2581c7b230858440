#include <benchmark/benchmark.h>

static void BM_placeholder(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(state.range(0));
}
BENCHMARK(BM_placeholder)->Arg(1);
