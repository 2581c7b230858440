// MD5 over 100 MB in memory: ours (md5_digest_buffer) against OpenSSL's MD5 in one run;
// bytes_per_second is the figure to compare.
#include <benchmark/benchmark.h>

#include <openssl/md5.h>
#include <vector>

#include "libutil/md5.h"

namespace {

// Gives both MD5 implementations the same bytes to hash. The first call fills the buffer and later
// calls return that vector; each benchmark calls it ahead of its timed loop, so the fill is not
// timed.
const std::vector<unsigned char>& input() {
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> out(100u << 20);
    uint32_t state = 7;
    for (unsigned char& c : out) {
      // Unsigned arithmetic wraps at 2^32, and the top byte is taken because the low bits of such
      // a sequence repeat quickly. From 7 the state becomes 1025555898, so the first byte is 61.
      state = state * 1664525u + 1013904223u;
      c = static_cast<unsigned char>(state >> 24);
    }
    return out;
  }();
  return data;
}

void BM_md5_ours(benchmark::State& state) {
  const auto& data = input();
  unsigned char digest[16];
  for (auto _ : state) {
    md5_digest_buffer(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_md5_ours)->Unit(benchmark::kMillisecond);

void BM_md5_openssl(benchmark::State& state) {
  const auto& data = input();
  unsigned char digest[16];
  for (auto _ : state) {
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data.data(), data.size());
    MD5_Final(digest, &ctx);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_md5_openssl)->Unit(benchmark::kMillisecond);

} // namespace
