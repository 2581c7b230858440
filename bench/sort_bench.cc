// The array sort on 1M 8-byte records, random and already sorted, plain and stable, with
// the C library's qsort beside it for scale.
#include "libutil/containers/sort.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr size_t records = 1 << 20;

// Compares instead of subtracting, since a 64-bit difference does not fit the int result: 1 << 32
// against 0 would typically truncate to 0 and pass for equal.
int compare_u64(const void* a, const void* b) {
  uint64_t x = *static_cast<const uint64_t*>(a), y = *static_cast<const uint64_t*>(b);
  return x < y ? -1 : x > y;
}

// The fixed seed gives all three sorts the same random records in every run; the sorted input is
// 0, 1, 2 and so on, without duplicates.
std::vector<uint64_t> input(bool sorted) {
  std::vector<uint64_t> v(records);
  if (sorted) {
    std::iota(v.begin(), v.end(), 0);
  } else {
    std::mt19937_64 rng(1);
    for (uint64_t& x : v)
      x = rng();
  }
  return v;
}

template <typename Sort> void run(benchmark::State& state, Sort sort) {
  const std::vector<uint64_t> original = input(state.range(0) != 0);
  // Declared outside the loop so that later copies reuse its storage.
  std::vector<uint64_t> v;
  for (auto _ : state) {
    // The sort works in place, so the input is restored before each pass; otherwise the random
    // case would time sorted data from the second iteration on.
    state.PauseTiming();
    v = original;
    state.ResumeTiming();
    sort(v.data(), v.size());
    // Makes the compiler treat the sorted array as observed, so the stores are not optimised away.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
}

void BM_SortArray(benchmark::State& state) {
  run(state, [](uint64_t* p, size_t n) { sort_array(p, n, sizeof *p, compare_u64); });
}
void BM_StableSortArray(benchmark::State& state) {
  run(state, [](uint64_t* p, size_t n) { stable_sort_array(p, n, sizeof *p, compare_u64); });
}
void BM_LibcQsort(benchmark::State& state) {
  run(state, [](uint64_t* p, size_t n) { std::qsort(p, n, sizeof *p, compare_u64); });
}

// Argument: 0 random, 1 already sorted.
BENCHMARK(BM_SortArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibcQsort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
