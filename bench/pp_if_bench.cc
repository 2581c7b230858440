// #if evaluation throughput: a hundred thousand conditionals whose expressions mix defined,
// macro names, arithmetic, shifts, comparisons and "?:", evaluated at 64 and at 128 bits
// (directives per second). The operator stack is reused: the counter shows it never grows
// beyond its first 20 entries for such expressions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/pp_bench_support.h"
#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/macro.h"

namespace {

// Preprocesses one generated text of conditionals from memory and counts the tokens that survive.
// The text is built once; each iteration refreshes a padded copy with the clock stopped, then
// evaluate_all sets up a reader, defines the macros the expressions use and drains the tokens.
// This hook returns true without printing, which keeps diagnostics out of the timing.
bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

constexpr unsigned conditionals = 100000;

const std::string& corpus() {
  static std::string text;
  // Empty text means not built yet, so the generation runs on the first call alone.
  if (!text.empty())
    return text;
  char line[256];
  for (unsigned i = 0; i < conditionals; ++i) {
    // With i = 1, FEATURE_1 is defined and VERSION is 5, so "!defined UNDEF" is chosen and x
    // stays. With i = 0 the condition fails, -0 < 0 is false, and the #elif compares 0 with 1000
    // and keeps y.
    std::snprintf(line, sizeof line,
                  "#if defined(FEATURE_%u) && VERSION >= %u || (LEVEL * %u + (1 << %u)) %% 7 == "
                  "%u ? !defined UNDEF : -%u < 0\nx\n#elif (0x%xu >> 3) != LIMIT\ny\n#endif\n",
                  i % 5, i % 9, i % 13, i % 31, i % 7, i % 100, i);
    text += line;
  }
  return text;
}

struct run_result {
  size_t tokens;
  size_t stack_entries;
};

run_result evaluate_all(const std::string& source, uint8_t* copy, int64_t precision) {
  line_table_record table{};
  line_table_init(&table, BUILTINS_LOCATION);
  table.default_range_bits = 5; // token ranges packed into locations, as a compiler has them
  line_table = &table;
  cpp_processor* reader = cpp_create_processor(CLK_GNUC17, nullptr, &table);
  reader->hooks.on_diagnostic = quiet;
  cpp_get_options(reader)->int_precision = precision;
  cpp_apply_options(reader);
  cpp_define(reader, "FEATURE_1");
  cpp_define(reader, "FEATURE_3");
  cpp_define(reader, "VERSION=5");
  // Expands when an expression uses it, to (5 - 2), so LEVEL counts as 3.
  cpp_define(reader, "LEVEL=(VERSION - 2)");
  cpp_define(reader, "LIMIT=1000");
  // The text is pushed from memory rather than opened as a file, so its map and first line are
  // entered by hand.
  linemap_add_ordinary_map(&table, LC_ENTER, 0, "bench.c", 1);
  linemap_start_line(&table, 1, 127);
  cpp_push_text_buffer(reader, copy, source.size(), false);
  run_result result{0, 0};
  for (;;) {
    const cpp_lexeme* token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    // A kept group is a single x or y. For i = 8000 both conditions fail, since 0x1f40 >> 3 equals
    // LIMIT, and nothing is left.
    if (token->kind != kind_byte(tk::PADDING))
      ++result.tokens;
  }
  // This is the stack's capacity, not its depth at the end, and must be read while the reader
  // still exists.
  result.stack_entries = static_cast<size_t>(reader->op_stack_end - reader->op_stack);
  cpp_destroy_processor(reader);
  release_line_table(&table);
  return result;
}

void BM_Evaluate(benchmark::State& state) {
  const std::string& source = corpus();
  // fill_padded_copy writes 16 bytes past the text: the newline and 15 zeros.
  auto* copy = static_cast<uint8_t*>(malloc(source.size() + 16));
  run_result result{};
  for (auto _ : state) {
    state.PauseTiming();
    fill_padded_copy(copy, source);
    state.ResumeTiming();
    result = evaluate_all(source, copy, state.range(0));
    benchmark::DoNotOptimize(result);
  }
  free(copy);
  state.counters["directives_per_second"] = benchmark::Counter(
      static_cast<double>(conditionals) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["group_tokens"] = static_cast<double>(result.tokens);
  state.counters["stack_entries"] = static_cast<double>(result.stack_entries);
}

} // namespace

BENCHMARK(BM_Evaluate)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
