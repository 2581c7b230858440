// #embed of a 100 MB file made under /tmp: the time of one directive read to its end, the
// tokens it becomes (two per chunk plus three, whatever the size), the bytes held once, and
// the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/pp_bench_support.h"
#include "libpp/file_layer.h"
#include "libpp/lex.h"
#include "libpp/reader.h"

namespace {

// Writes a large binary file and a one-line main.c that embeds it, then preprocesses main.c afresh
// in each iteration. Every run builds its own line table and reader, reads tokens to the end,
// gathers its figures and tears both down. The counters describe the last run, except for the peak
// memory, which belongs to the whole process.
constexpr size_t resource_size = 100u << 20;

bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

struct bench_files {
  std::string root;
  bench_files() {
    char pattern[] = "/tmp/kob-embed-bench-XXXXXX";
    root = mkdtemp(pattern);
    FILE* f = std::fopen((root + "/big.bin").c_str(), "w");
    std::string block(1 << 20, '\0');
    // As 131 is odd, each stretch of 256 bytes holds every byte value once: 7, 138, 13 and so on.
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<char>(i * 131 + 7);
    // The 1 MiB block goes out 100 times, which makes exactly resource_size bytes.
    for (size_t n = 0; n < resource_size; n += block.size())
      std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    f = std::fopen((root + "/main.c").c_str(), "w");
    std::fputs("#embed \"big.bin\"\n", f);
    std::fclose(f);
  }
  ~bench_files() { std::system(("rm -rf " + root).c_str()); }
};

const bench_files& files() {
  // Built on the first call and destroyed at normal exit, which removes the directory.
  // BM_Embed100MB makes that call before its loop, so writing the files is not timed.
  static bench_files f;
  return f;
}

struct run_result {
  size_t tokens = 0;
  uint64_t embedded_bytes = 0; // bytes the EMBED tokens point at
  uint64_t held_bytes = 0;     // bytes the file layer holds for resources
};

run_result embed_once(const std::string& main_file) {
  line_table_record table{};
  line_table_init(&table, BUILTINS_LOCATION);
  table.default_range_bits = 5;
  // The global points at this function's local table, so release_line_table must clear it before
  // the function returns.
  line_table = &table;
  cpp_processor* reader = cpp_create_processor(CLK_GNUC23, nullptr, &table);
  reader->hooks.on_diagnostic = quiet;
  cpp_apply_options(reader);
  run_result result;
  if (cpp_open_main_file(reader, main_file.c_str(), false) != nullptr)
    for (;;) {
      const cpp_lexeme* token = get_expanded_token(reader);
      if (token->kind == kind_byte(tk::EOF_TOKEN))
        break;
      if (token->kind == kind_byte(tk::PADDING))
        continue;
      ++result.tokens;
      if (token->kind == kind_byte(tk::EMBED))
        result.embedded_bytes += token->value.text.length;
    }
  // Walks the reader's own file list, so it has to come before the reader is destroyed.
  for (const cpp_source_file* f = reader->all_files; f != nullptr; f = f->next_file)
    if (f->is_embed && f->buffer_valid)
      result.held_bytes += f->embed_length;
  cpp_finish_processing(reader, nullptr, nullptr);
  cpp_destroy_processor(reader);
  release_line_table(&table);
  return result;
}

void BM_Embed100MB(benchmark::State& state) {
  std::string main_file = files().root + "/main.c";
  run_result last;
  for (auto _ : state) {
    last = embed_once(main_file);
    benchmark::DoNotOptimize(last.tokens);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["tokens"] = static_cast<double>(last.tokens);
  state.counters["embedded_MB"] = static_cast<double>(last.embedded_bytes) / (1 << 20);
  state.counters["held_MB"] = static_cast<double>(last.held_bytes) / (1 << 20);
  // Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB.
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(resource_size));
}
BENCHMARK(BM_Embed100MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
