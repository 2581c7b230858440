// Build-cache hits on a warm cache: 100,000 GetFile calls over 1,000 stored entries (one
// index read and one Stat of the output each; use times are fresh, so nothing is written),
// beside the same system calls made directly (open, read, close of the index file and a
// stat of the output), which is the floor a hit can reach.
#include "cmd/go/internal/cache/cache.h"

#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/hex/hex.h"
#include "golib/os/os.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 1000;

struct WarmCache {
  WarmCache() {
    dir = golib::os::MkdirTemp("", "go-cache-bench-*").value;
    c = std::move(cache::Open(dir).value);
    for (int i = 0; i < kEntries; i++) {
      cache::ActionID id = golib::sha256::Sum256("action " + std::to_string(i));
      c->PutBytes(id, std::string(2000 + i, char('a' + i % 26)));
      ids.push_back(id);
      auto f = c->GetFile(id);
      index_files.push_back(f.file.substr(0, f.file.size() - 66) + HexOf(id) + "-a");
      output_files.push_back(f.file);
    }
  }
  ~WarmCache() { golib::os::RemoveAll(dir); }
  static std::string HexOf(const cache::ActionID& id) {
    return golib::hex::EncodeToString(
        std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
  }
  std::string dir;
  std::unique_ptr<cache::Cache> c;
  std::vector<cache::ActionID> ids;
  std::vector<std::string> index_files, output_files;
};

WarmCache& Warm() {
  static WarmCache w;
  return w;
}

void BM_CacheHit(benchmark::State& state) {
  WarmCache& w = Warm();
  size_t i = 0;
  for (auto _ : state) {
    auto f = w.c->GetFile(w.ids[i++ % kEntries]);
    if (f.err)
      state.SkipWithError("miss on a warm cache");
    benchmark::DoNotOptimize(f.entry.Size);
  }
}
BENCHMARK(BM_CacheHit)->Iterations(100000);

void BM_RawSyscalls(benchmark::State& state) {
  WarmCache& w = Warm();
  size_t i = 0;
  char buf[176];
  for (auto _ : state) {
    size_t k = i++ % kEntries;
    int fd = open(w.index_files[k].c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(fd, buf, sizeof buf));
    close(fd);
    struct stat st;
    benchmark::DoNotOptimize(stat(w.index_files[k].c_str(), &st)); // the use-time check
    benchmark::DoNotOptimize(stat(w.output_files[k].c_str(), &st));
  }
}
BENCHMARK(BM_RawSyscalls)->Iterations(100000);

} // namespace
