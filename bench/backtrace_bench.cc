// Time to the first frame of a backtrace in a program with tens of megabytes of DWARF: a
// fresh state reads the executable's ELF headers, indexes every compilation unit and reads
// the line program and functions of the unit holding the first frame. The program links
// generated sources (backtrace_bench_gen.py) whose only purpose is their debug information.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "libutil/backtrace/state.h"

namespace {

int stop_at_first(void* data, uintptr_t, const char* filename, int, const char* function) {
  *static_cast<bool*>(data) = filename != nullptr && function != nullptr;
  return 1;
}

void BM_TimeToFirstFrame(benchmark::State& state) {
  bool resolved = false;
  for (auto _ : state) {
    // As the diagnostics core does: a new state per report, so each one reads everything.
    backtrace::backtrace_state* bt =
        backtrace::create_backtrace_state(nullptr, 0, nullptr, nullptr);
    backtrace::collect_backtrace(bt, 0, stop_at_first, nullptr, &resolved);
  }
  struct stat st;
  if (stat("/proc/self/exe", &st) == 0)
    state.counters["exe_MB"] = static_cast<double>(st.st_size) / (1 << 20);
  state.counters["resolved"] = resolved ? 1 : 0;
}
BENCHMARK(BM_TimeToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
