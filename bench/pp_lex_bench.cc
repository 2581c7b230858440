// The lexer's throughput: generated token-dense C read to the end (25 and 50 MB, so the
// time should double with the input), with the token runs and pool memory it held at the
// end as counters (every line reuses the first run, so runs stay at 1); and the line
// cleaner's 16-byte search for line ends against a plain byte loop over the same text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/pp_bench_support.h"
#include "libpp/lex.h"

namespace {

bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

// Lines of about 40 to 70 bytes of identifiers (from a few thousand names, as in a real
// translation unit), numbers, punctuators, a comment now and then, and an occasional "?:".
std::string generate_c(size_t bytes) {
  std::string text;
  text.reserve(bytes + 128);
  unsigned seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  static const char* const shapes[] = {
      "  v%u = a%u[i] + b->c%u * (d - %u) / e;\n",
      "  if (f%u <= g && h%u != 0x%x) k%u++;\n",
      "  x%u += y%u << 3; /* step %u */ z%u = x%u ? 1.5e+3 : %u;\n",
      "  call%u(p, q%u, &r%u, sizeof(struct s%u)); // done\n",
  };
  char line[160];
  while (text.size() < bytes) {
    unsigned a = next() % 2048, b = next() % 1024;
    std::snprintf(line, sizeof line, shapes[next() % 4], a, b, a ^ b, b, a, b);
    text += line;
  }
  return text;
}

const std::string& corpus(size_t megabytes) {
  static std::string texts[2];
  std::string& text = texts[megabytes > 25];
  if (text.empty())
    text = generate_c(megabytes << 20);
  return text;
}

struct lex_result {
  size_t tokens;
  size_t runs;
  size_t pool_bytes;
};

lex_result lex_all(const std::string& source, uint8_t* copy) {
  line_table_record table{};
  line_table_init(&table, BUILTINS_LOCATION);
  table.default_range_bits = 5; // as a compiler sets it
  cpp_processor* reader = cpp_create_processor(CLK_GNUC17, nullptr, &table);
  reader->hooks.on_diagnostic = quiet;
  cpp_apply_options(reader);
  linemap_add_ordinary_map(&table, LC_ENTER, 0, "bench.c", 1);
  linemap_start_line(&table, 1, 127);
  cpp_push_text_buffer(reader, copy, source.size(), false);
  lex_result result{0, 0, 0};
  while (_cpp_lex_token(reader)->kind != kind_byte(tk::EOF_TOKEN))
    ++result.tokens;
  for (cpp_token_run* run = &reader->first_run; run != nullptr; run = run->next)
    ++result.runs;
  for (pool_buffer* b = reader->unaligned_buffer; b != nullptr; b = b->next)
    result.pool_bytes += static_cast<size_t>(b->limit - b->base);
  cpp_destroy_processor(reader);
  release_line_table(&table);
  return result;
}

void BM_LexTokenDenseC(benchmark::State& state) {
  const std::string& source = corpus(static_cast<size_t>(state.range(0)));
  auto* copy = static_cast<uint8_t*>(malloc(source.size() + 16));
  lex_result result{};
  for (auto _ : state) {
    state.PauseTiming();
    fill_padded_copy(copy, source);
    state.ResumeTiming();
    result = lex_all(source, copy);
    benchmark::DoNotOptimize(result);
  }
  free(copy);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.counters["tokens"] = static_cast<double>(result.tokens);
  state.counters["token_runs"] = static_cast<double>(result.runs);
  state.counters["pool_MB"] = static_cast<double>(result.pool_bytes) / (1 << 20);
}
BENCHMARK(BM_LexTokenDenseC)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

template <const uint8_t* (*search)(const uint8_t*)>
void BM_SearchLineEnds(benchmark::State& state) {
  const std::string& source = corpus(50);
  auto* text = static_cast<uint8_t*>(malloc(source.size() + 16));
  std::memcpy(text, source.data(), source.size());
  std::memset(text + source.size(), 0, 16);
  text[source.size()] = '\n';
  const uint8_t* end = text + source.size();
  size_t stops = 0;
  for (auto _ : state) {
    stops = 0;
    for (const uint8_t* s = text; s < end; ++s) {
      s = search(s);
      ++stops;
    }
    benchmark::DoNotOptimize(stops);
  }
  free(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.counters["stops"] = static_cast<double>(stops);
}
BENCHMARK_TEMPLATE(BM_SearchLineEnds, search_line_specials)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SearchLineEnds, search_line_specials_bytewise)->Unit(benchmark::kMillisecond);

} // namespace
