// Stamping's read of an output: buildid::FindAndHash over a 100 MB file holding the ID
// twice, beside plain SHA-256 of the same file read through a buffer of the same size. The
// file is made once under $TMPDIR and removed at the end.
#include "cmd/internal/buildid/buildid.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/os/os.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace golib;

constexpr size_t fileSize = 100 << 20;
const std::string id = "abcdefghijklmnopqrst/ABCDEFGHIJKLMNOPQRST";

const std::string& File() {
  static const std::string path = [] {
    auto [f, err] = os::CreateTemp("", "buildid-bench-*");
    if (err) {
      std::fprintf(stderr, "buildid_bench: %s\n", err.Error().c_str());
      std::exit(1);
    }
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); i++)
      chunk[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (size_t n = 0; n < fileSize / chunk.size(); n++) {
      std::string c = chunk;
      if (n == 3 || n == 70)
        c.replace(31744 - 7, id.size(), id); // across a read boundary
      f->Write(c);
    }
    std::string name = f->Name();
    f->Close();
    std::atexit([] { std::remove(File().c_str()); });
    return name;
  }();
  return path;
}

void BM_FindAndHash(benchmark::State& state) {
  const std::string& path = File();
  for (auto _ : state) {
    auto [f, err] = os::Open(path);
    auto res = buildid::FindAndHash(*f, id, 0);
    if (res.err || res.matches.size() != 2) {
      state.SkipWithError("FindAndHash did not find the ID twice");
      break;
    }
    benchmark::DoNotOptimize(res.hash);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_PlainSHA256(benchmark::State& state) {
  const std::string& path = File();
  std::string buf(31744, '\0');
  for (auto _ : state) {
    auto [f, err] = os::Open(path);
    auto h = sha256::New();
    for (;;) {
      auto r = f->Read(buf);
      if (r.n == 0)
        break;
      h->Write(std::string_view(buf.data(), r.n));
    }
    benchmark::DoNotOptimize(h->Sum());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

BENCHMARK(BM_FindAndHash)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSHA256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
