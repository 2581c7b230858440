// The file cache on a 100,000-line file: quoting lines in order (answered after one read
// each), re-reading nearby lines (the ring), backward jumps (the sparse line records bound each
// to a short forward scan) and random lines. items_per_second is lines served.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "libpp/input/file_cache.h"

namespace {

constexpr size_t line_count = 100000;

const std::string& source_path() {
  static std::string path = [] {
    char tmpl[] = "/tmp/file_cache_bench.XXXXXX";
    int fd = mkstemp(tmpl);
    FILE* f = fdopen(fd, "w");
    for (size_t i = 1; i <= line_count; ++i)
      fprintf(f, "  int variable_%zu = compute(%zu, argument, other_argument);\n", i, i);
    fclose(f);
    static std::string name = tmpl;
    atexit([] { unlink(name.c_str()); });
    return name;
  }();
  return path;
}

void BM_forward_lines(benchmark::State& state) {
  const std::string& path = source_path();
  for (auto _ : state) {
    file_cache cache;
    file_cache_init(&cache);
    for (size_t n = 1; n <= line_count; ++n)
      benchmark::DoNotOptimize(read_line_num(&cache, path.c_str(), n).data);
    file_cache_release(&cache);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * line_count));
}
BENCHMARK(BM_forward_lines)->Unit(benchmark::kMillisecond);

void BM_nearby_lines(benchmark::State& state) {
  const std::string& path = source_path();
  file_cache cache;
  file_cache_init(&cache);
  size_t base = 5000;
  for (auto _ : state) {
    for (size_t n = base; n < base + 200; n += 3)
      benchmark::DoNotOptimize(read_line_num(&cache, path.c_str(), n).data);
    base = base % (line_count - 400) + 150;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 67));
  file_cache_release(&cache);
}
BENCHMARK(BM_nearby_lines);

// Each step jumps back 997 lines: restarted from the nearest earlier line record.
void BM_backward_jumps(benchmark::State& state) {
  const std::string& path = source_path();
  file_cache cache;
  file_cache_init(&cache);
  file_cache_read_all_lines(&cache, path.c_str());
  size_t n = line_count;
  for (auto _ : state) {
    n -= 997;
    benchmark::DoNotOptimize(read_line_num(&cache, path.c_str(), n).data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  file_cache_release(&cache);
}
// 99 jumps reach the start of the file; going back to the end would be a full forward scan.
BENCHMARK(BM_backward_jumps)->Iterations(99)->Repetitions(5);

// Random lines: a forward jump scans on from the last line read, so this is the cost
// of quoting far-apart lines in no particular order.
void BM_random_lines(benchmark::State& state) {
  const std::string& path = source_path();
  file_cache cache;
  file_cache_init(&cache);
  file_cache_read_all_lines(&cache, path.c_str());
  unsigned seed = 12345;
  for (auto _ : state) {
    seed = seed * 1103515245 + 12345;
    size_t n = 1 + (seed >> 8) % line_count;
    benchmark::DoNotOptimize(read_line_num(&cache, path.c_str(), n).data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  file_cache_release(&cache);
}
BENCHMARK(BM_random_lines);

} // namespace
