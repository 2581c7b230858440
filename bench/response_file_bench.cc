// Response-file expansion of a command line holding one '@' file of 1,000, 10,000 and
// 100,000 arguments. The per_argument counter is the time per expanded argument; it should
// stay flat across the sizes (expansion is linear in the file's size).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "libutil/argv.h"

namespace {

// Writes a response file of count arguments mixing plain, quoted and escaped forms, as a
// driver's own response files would hold.
std::string make_response_file(int count) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base != nullptr ? base : "/tmp") + "/rsp-bench-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0)
    std::abort();
  FILE* f = fdopen(fd, "w");
  for (int i = 0; i < count; ++i) {
    switch (i % 4) {
    case 0:
      std::fprintf(f, "-I/usr/include/dir%d\n", i);
      break;
    case 1:
      std::fprintf(f, "'file name %d.o'\n", i);
      break;
    case 2:
      std::fprintf(f, "-DVALUE=\"\\\"%d\\\"\"\n", i);
      break;
    default:
      std::fprintf(f, "obj\\ %d.o\n", i);
      break;
    }
  }
  std::fclose(f);
  return path;
}

void BM_expand_response_file(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string path = make_response_file(count);
  std::string at = "@" + path;
  char program[] = "prog";
  char* argv[] = {program, at.data(), nullptr};
  for (auto _ : state) {
    int new_argc = 2;
    char** new_argv = argv;
    expand_response_files(&new_argc, &new_argv);
    if (new_argc != count + 1)
      state.SkipWithError("wrong argument count");
    benchmark::DoNotOptimize(new_argv);
    free_argv(new_argv);
  }
  unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["per_argument"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_expand_response_file)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
