// filepath::WalkDir over a generated tree of 100,000 files (100 directories of 10
// subdirectories of 100 files), beside find(1) listing the same tree to /dev/null. Both visit
// every name in lexical order (WalkDir) or directory order (find) and stat nothing but what
// the listing does not tell. The tree is made once under $TMPDIR and removed at the end.
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace golib;

const std::string& Tree() {
  static const std::string root = [] {
    auto [dir, err] = os::MkdirTemp("", "walkdir-bench-*");
    if (err) {
      std::fprintf(stderr, "walkdir_bench: %s\n", err.Error().c_str());
      std::exit(1);
    }
    for (int a = 0; a < 100; ++a)
      for (int b = 0; b < 10; ++b) {
        std::string d = dir + "/d" + std::to_string(a) + "/s" + std::to_string(b);
        os::MkdirAll(d, 0755);
        for (int f = 0; f < 100; ++f) {
          std::string name = d + "/file" + std::to_string(f) + ".go";
          int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
          if (fd >= 0)
            ::close(fd);
        }
      }
    std::atexit([] { os::RemoveAll(Tree()); });
    return dir;
  }();
  return root;
}

void BM_WalkDir(benchmark::State& state) {
  const std::string& root = Tree();
  int64_t visited = 0;
  for (auto _ : state) {
    int64_t n = 0;
    filepath::WalkDir(root, [&](const std::string& p, const os::DirEntry* d,
                                const error&) -> error {
      benchmark::DoNotOptimize(p.data());
      benchmark::DoNotOptimize(d);
      ++n;
      return nullptr;
    });
    visited = n;
  }
  state.counters["entries"] = static_cast<double>(visited);
  state.SetItemsProcessed(state.iterations() * visited);
}

void BM_Find(benchmark::State& state) {
  const std::string& root = Tree();
  for (auto _ : state) {
    auto cmd = exec::Command("find", {root});
    cmd->Stdout = nullptr; // the null device
    if (error err = cmd->Run()) {
      state.SkipWithError(err.Error().c_str());
      break;
    }
  }
  state.counters["entries"] = 101101;
  state.SetItemsProcessed(state.iterations() * 101101);
}

BENCHMARK(BM_WalkDir)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
