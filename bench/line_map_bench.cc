// The line table's hot paths: one million line starts with a column on each, as the
// preprocessor hands them out, and random resolutions of the locations made (cache misses,
// so each pays the binary search over the maps).
#include "libpp/line-map/line_map.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kLines = 1000000;

struct table_holder {
  line_table_record table;
  table_holder() {
    line_table_init(&table, BUILTINS_LOCATION);
    table.default_range_bits = 5;
  }
  ~table_holder() { line_table_release(&table); }
};

// Lines of varying width and an occasional jump, in files of 2,000 lines.
std::vector<location_t> fill(line_table_record* set) {
  std::vector<location_t> made;
  made.reserve(kLines);
  std::mt19937 rng(7);
  uint32_t line = 1;
  for (uint32_t i = 0; i < kLines; i++) {
    if (i % 2000 == 0) {
      linemap_add_ordinary_map(set, i ? LC_RENAME : LC_ENTER, 0, "file.c", 1);
      line = 1;
    }
    line += (rng() & 63) == 0 ? 200 : 1;
    linemap_start_line(set, line, (rng() & 15) == 0 ? 300 : 80);
    made.push_back(linemap_location_for_column(set, 1 + (rng() & 63)));
  }
  return made;
}

void BM_StartLineAndColumn(benchmark::State& state) {
  for (auto _ : state) {
    table_holder holder;
    benchmark::DoNotOptimize(fill(&holder.table).back());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StartLineAndColumn)->Unit(benchmark::kMillisecond);

void BM_RandomResolution(benchmark::State& state) {
  table_holder holder;
  std::vector<location_t> made = fill(&holder.table);
  std::mt19937 rng(11);
  std::vector<location_t> order(kLines);
  for (auto& loc : order)
    loc = made[rng() % made.size()];
  for (auto _ : state) {
    int64_t sum = 0;
    for (location_t loc : order) {
      const ordinary_map* map = linemap_find_ordinary_map(&holder.table, loc);
      sum += linemap_expand_location(&holder.table, map, loc).line;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  state.counters["maps"] = static_cast<double>(holder.table.ordinary.used);
}
BENCHMARK(BM_RandomResolution)->Unit(benchmark::kMillisecond);

} // namespace
