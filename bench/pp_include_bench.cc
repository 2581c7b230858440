// Include throughput on a tree of headers made on disk: 2,000 guarded headers each included
// ten times (the counter "opens" shows each is opened about once), and #import of distinct
// headers of one size and modification time, each compared with every earlier one by the
// digests the files keep (run at 250, 500, 1,000 and 2,000 headers; "opens" stays near the
// number of headers).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/pp_bench_support.h"
#include "libpp/file_layer.h"
#include "libpp/lex.h"
#include "libpp/reader.h"

namespace {

// Builds a tree of small headers once, then preprocesses main files that pull them in with
// #include or #import. Each iteration uses a new reader and line table, so what a reader learned
// about a header is not carried to the next run through it. Opens are counted around each run, and
// the last run's figure is reported. This hook returns true without printing, so diagnostics add
// no output.
bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

void write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A tree under /tmp, removed when the process ends.
struct bench_tree {
  std::string root;
  bench_tree() {
    char pattern[] = "/tmp/kob-include-bench-XXXXXX";
    root = mkdtemp(pattern);
    std::string main_guarded;
    // Each header leaves three tokens the first time, "int", the name and ";", and none once its
    // guard macro is defined.
    for (unsigned i = 0; i < 2000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "g%04u.h", i);
      write_file(root + "/" + name, "#ifndef G" + std::to_string(i) + "\n#define G" +
                                        std::to_string(i) + "\nint g" + std::to_string(i) +
                                        ";\n#endif\n");
    }
    // Whole rounds, not ten copies in a row: a header comes back after the 1,999 others. The
    // 20,000 lines are the figure BM_GuardedHeaders uses for its rate.
    for (unsigned round = 0; round < 10; ++round)
      for (unsigned i = 0; i < 2000; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "#include \"g%04u.h\"\n", i);
        main_guarded += line;
      }
    write_file(root + "/guarded.c", main_guarded);
    // Distinct contents of one size, all with the same time.
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    for (unsigned i = 0; i < 2000; ++i) {
      char name[32], body[32];
      std::snprintf(name, sizeof name, "i%04u.h", i);
      // Four digits keep every body at 11 bytes, as in "int i0007;" and its newline, while the
      // contents differ.
      std::snprintf(body, sizeof body, "int i%04u;\n", i);
      std::string path = root + "/" + name;
      write_file(path, body);
      // Must follow the write, which would set the modification time to the present again.
      utimes(path.c_str(), times);
    }
    // One main file per header count. These numbers must cover the Arg values of
    // BM_ImportSameSizeAndTime, which builds the file name from its argument.
    for (unsigned n : {250u, 500u, 1000u, 2000u}) {
      std::string text;
      for (unsigned i = 0; i < n; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "#import \"i%04u.h\"\n", i);
        text += line;
      }
      write_file(root + "/import" + std::to_string(n) + ".c", text);
    }
  }
  ~bench_tree() { std::system(("rm -rf " + root).c_str()); }
};

const bench_tree& tree() {
  // The first benchmark to run builds the tree and the other reuses it; both ask for it before
  // their timed loops.
  static bench_tree t;
  return t;
}

size_t preprocess(const std::string& main_file) {
  line_table_record table{};
  line_table_init(&table, BUILTINS_LOCATION);
  table.default_range_bits = 5;
  line_table = &table;
  cpp_processor* reader = cpp_create_processor(CLK_GNUC17, nullptr, &table);
  reader->hooks.on_diagnostic = quiet;
  cpp_apply_options(reader);
  size_t tokens = 0;
  // If the main file cannot be opened, the loop is skipped and the result is 0 tokens.
  if (cpp_open_main_file(reader, main_file.c_str(), false) != nullptr)
    for (;;) {
      const cpp_lexeme* token = get_expanded_token(reader);
      if (token->kind == kind_byte(tk::EOF_TOKEN))
        break;
      // Adds 1 for a real token and 0 for padding.
      tokens += token->kind != kind_byte(tk::PADDING);
    }
  cpp_finish_processing(reader, nullptr, nullptr);
  cpp_destroy_processor(reader);
  release_line_table(&table);
  return tokens;
}

void BM_GuardedHeaders(benchmark::State& state) {
  std::string main_file = tree().root + "/guarded.c";
  uint64_t opens = 0;
  for (auto _ : state) {
    uint64_t before = file_layer_open_count();
    benchmark::DoNotOptimize(preprocess(main_file));
    // The open count runs on across iterations, so the difference gives the opens of this run.
    opens = file_layer_open_count() - before;
  }
  state.counters["opens"] = static_cast<double>(opens);
  state.counters["includes_per_second"] = benchmark::Counter(
      20000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GuardedHeaders)->Unit(benchmark::kMillisecond);

void BM_ImportSameSizeAndTime(benchmark::State& state) {
  std::string main_file = tree().root + "/import" + std::to_string(state.range(0)) + ".c";
  uint64_t opens = 0;
  for (auto _ : state) {
    uint64_t before = file_layer_open_count();
    benchmark::DoNotOptimize(preprocess(main_file));
    opens = file_layer_open_count() - before;
  }
  state.counters["opens"] = static_cast<double>(opens);
  // Hands the header count to Complexity(), which fits a growth curve over the four sizes.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportSameSizeAndTime)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

// Defines main, so this file makes a program of its own and cannot be linked with another that
// does the same.
BENCHMARK_MAIN();
