// Macro expansion throughput: a million invocations of a three-parameter macro that
// stringifies one argument and pastes another, and a million object-like expansions, each
// without expansion tracking and with full tracking (tokens per second). Without tracking an
// object-like expansion points at the stored body: the counters show no token run beyond
// the first and no pool memory growing with the input.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/pp_bench_support.h"
#include "libpp/lex.h"
#include "libpp/macro.h"

namespace {

// Drops every diagnostic unread, so no message printing adds to the measured time.
bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

constexpr unsigned invocations = 1000000;
constexpr unsigned per_line = 10;

// Ten invocations a line.
std::string generate(bool function_like) {
  std::string text;
  // Only a starting size: a function-like item takes 17 to 19 characters, an object-like one two.
  text.reserve(invocations * 16);
  char item[64];
  for (unsigned i = 0; i < invocations; ++i) {
    // The moduli share no factor, so the same three arguments come round together only every 97 *
    // 89 * 7 = 60431 invocations.
    if (function_like)
      std::snprintf(item, sizeof item, "M(a%u, b%u, c + %u) ", i % 97, i % 89, i % 7);
    else
      std::snprintf(item, sizeof item, "O ");
    text += item;
    if (i % per_line == per_line - 1)
      text += '\n';
  }
  return text;
}

// Builds each text on first use and keeps it for the process: index 0 holds the object-like text,
// 1 the function-like one. An empty string means not built yet.
const std::string& corpus(bool function_like) {
  static std::string texts[2];
  std::string& text = texts[function_like];
  if (text.empty())
    text = generate(function_like);
  return text;
}

struct run_result {
  size_t tokens;
  size_t runs;
  size_t pool_bytes;
};

// Adds up the capacity of each buffer in the chain, not the bytes in use; a null chain gives 0.
size_t chain_bytes(const pool_buffer* b) {
  size_t n = 0;
  for (; b != nullptr; b = b->next)
    n += static_cast<size_t>(b->limit - b->base);
  return n;
}

// Runs one whole preprocessing pass with a fresh line table and processor, so no macro, token run
// or pool carries over between iterations. `copy` must already hold the text of `source` plus its
// padding; only the size is taken from `source` here.
run_result expand_all(const std::string& source, uint8_t* copy, unsigned tracking) {
  line_table_record table{};
  line_table_init(&table, BUILTINS_LOCATION);
  table.default_range_bits = 5;
  line_table = &table;
  cpp_processor* reader = cpp_create_processor(CLK_GNUC17, nullptr, &table);
  reader->hooks.on_diagnostic = quiet;
  cpp_get_options(reader)->expansion_tracking = static_cast<uint8_t>(tracking);
  cpp_apply_options(reader);
  // M(a0, b0, c + 0) becomes f("a0", b0_tail, c + 0), which is 10 tokens; O becomes 3.
  cpp_define(reader, "M(x, y, z)=f(#x, y ## _tail, z)");
  cpp_define(reader, "O=obj + 1");
  linemap_add_ordinary_map(&table, LC_ENTER, 0, "bench.c", 1);
  linemap_start_line(&table, 1, 127);
  cpp_push_text_buffer(reader, copy, source.size(), false);
  run_result result{0, 0, 0};
  for (;;) {
    const cpp_lexeme* token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    if (token->kind != kind_byte(tk::PADDING))
      ++result.tokens;
  }
  // Runs and pools are measured before the processor that owns them is destroyed.
  for (cpp_token_run* run = &reader->first_run; run != nullptr; run = run->next)
    ++result.runs;
  // Free buffers count too, so memory that was used and then handed back still shows.
  result.pool_bytes = chain_bytes(reader->aligned_buffer) + chain_bytes(reader->unaligned_buffer) +
                      chain_bytes(reader->free_buffers);
  // The processor was created on this table, so it goes first.
  cpp_destroy_processor(reader);
  release_line_table(&table);
  return result;
}

void BM_Expand(benchmark::State& state, bool function_like) {
  const std::string& source = corpus(function_like);
  auto tracking = static_cast<unsigned>(state.range(0));
  // One buffer serves all iterations, with 16 bytes beyond the text for the padding.
  auto* copy = static_cast<uint8_t*>(malloc(source.size() + 16));
  run_result result{};
  for (auto _ : state) {
    // The lexer gets a writable buffer, so the text is laid down afresh for each pass, off the
    // clock. Setup and teardown inside expand_all are timed.
    state.PauseTiming();
    fill_padded_copy(copy, source);
    state.ResumeTiming();
    result = expand_all(source, copy, tracking);
    benchmark::DoNotOptimize(result);
  }
  free(copy);
  state.counters["tokens_per_second"] = benchmark::Counter(
      static_cast<double>(result.tokens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["tokens"] = static_cast<double>(result.tokens);
  state.counters["token_runs"] = static_cast<double>(result.runs);
  state.counters["pool_MB"] = static_cast<double>(result.pool_bytes) / (1 << 20);
}

void BM_FunctionLike(benchmark::State& state) {
  BM_Expand(state, true);
}
void BM_ObjectLike(benchmark::State& state) {
  BM_Expand(state, false);
}
// Argument: the expansion_tracking level, 0 for none and 2 for full.
BENCHMARK(BM_FunctionLike)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectLike)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
