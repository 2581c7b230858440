// golib::fmt against snprintf: one million short messages with %s, %q and %d, the shapes
// of `go list` lines and printed commands. Counters: bytes of output per message and
// allocations per message (the result string only, so 1).
#include "golib/fmt/fmt.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<long> allocations{0};

} // namespace

void* operator new(size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace {

constexpr int messages = 1000000;
const std::string path = "example.com/mod/module";
const std::string file = "/home/user/go/src/example.com/hello/main.go";

void BM_GolibSd(benchmark::State& state) {
  long before = allocations.load();
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < messages; ++i) {
      std::string s = golib::fmt::Sprintf("%s:%d: imported and not used", file, i);
      bytes += s.size();
      benchmark::DoNotOptimize(s);
    }
  }
  state.counters["allocs/msg"] =
      static_cast<double>(allocations.load() - before) / (messages * state.iterations());
  state.counters["bytes/msg"] = static_cast<double>(bytes) / (messages * state.iterations());
  state.SetItemsProcessed(state.iterations() * messages);
}

void BM_SnprintfSd(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < messages; ++i) {
      char buf[256];
      int n = std::snprintf(buf, sizeof buf, "%s:%d: imported and not used", file.c_str(), i);
      // The same result string as the golib case, so both pay for it.
      std::string s(buf, static_cast<size_t>(n));
      bytes += s.size();
      benchmark::DoNotOptimize(s);
    }
  }
  state.counters["bytes/msg"] = static_cast<double>(bytes) / (messages * state.iterations());
  state.SetItemsProcessed(state.iterations() * messages);
}

void BM_GolibQ(benchmark::State& state) {
  long before = allocations.load();
  for (auto _ : state) {
    for (int i = 0; i < messages; ++i) {
      std::string s = golib::fmt::Sprintf("go: finding module for package %q", path);
      benchmark::DoNotOptimize(s);
    }
  }
  state.counters["allocs/msg"] =
      static_cast<double>(allocations.load() - before) / (messages * state.iterations());
  state.SetItemsProcessed(state.iterations() * messages);
}

BENCHMARK(BM_GolibSd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfSd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GolibQ)->Unit(benchmark::kMillisecond);

} // namespace
