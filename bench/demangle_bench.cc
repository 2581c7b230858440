// Demangling throughput over names from this project's own binaries, replicated to more
// than 100,000 names, through the allocation-free callback entry and the string entry.
// Reports names per second (items_per_second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "libutil/demangle/demangle.h"

namespace {

// The names of a testdata file (its first column), replicated to at least 100,000.
std::vector<std::string> load(const char* path) {
  std::vector<std::string> sample;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#')
      sample.push_back(line.substr(0, line.find('\t')));
  std::vector<std::string> all;
  while (!sample.empty() && all.size() < 100000)
    all.insert(all.end(), sample.begin(), sample.end());
  return all;
}

// A random sample of all our names (21 characters on average: many short C-like names).
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> names = load(DEMANGLE_TESTDATA "/names.txt");
  return names;
}

// The hand-checked names: templates, std::string, function pointers (45 characters on
// average), closer to the frames of a C++ backtrace.
const std::vector<std::string>& long_names() {
  static const std::vector<std::string> names = load(DEMANGLE_TESTDATA "/corpus.txt");
  return names;
}

void count_bytes(const char*, size_t length, void* opaque) {
  *static_cast<size_t*>(opaque) += length;
}

void BM_DemangleWithCallback(benchmark::State& state) {
  const std::vector<std::string>& names = corpus();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& name : names)
      demangle::demangle_with_callback(name.c_str(), demangle::backtrace_options, count_bytes,
                                       &bytes);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_DemangleWithCallback)->Unit(benchmark::kMillisecond);

void BM_DemangleSymbol(benchmark::State& state) {
  const std::vector<std::string>& names = corpus();
  for (auto _ : state) {
    for (const std::string& name : names)
      std::free(demangle::demangle_symbol(name.c_str(), demangle::backtrace_options));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_DemangleSymbol)->Unit(benchmark::kMillisecond);

void BM_DemangleTemplateHeavyNames(benchmark::State& state) {
  const std::vector<std::string>& names = long_names();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& name : names)
      demangle::demangle_with_callback(name.c_str(), demangle::backtrace_options, count_bytes,
                                       &bytes);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_DemangleTemplateHeavyNames)->Unit(benchmark::kMillisecond);

} // namespace
