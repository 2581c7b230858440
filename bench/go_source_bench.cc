// Scanning, parsing and printing Go source: every file of the third-party corpus, and
// generated files of growing size, in bytes per second (the rates should match: all three
// are linear). Printing reports the peak resident size of the process too.
#include "golib/go/corpus.h"
#include "golib/go/parser/parser.h"
#include "golib/go/printer/printer.h"
#include "golib/go/scanner/scanner.h"

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace golib;

const std::vector<std::string>& Corpus() {
  static const auto* files = [] {
    auto* out = new std::vector<std::string>;
    for (const auto& path : corpus::Files())
      out->push_back(corpus::ReadFile(path));
    return out;
  }();
  return *files;
}

// Runs f over every corpus file per iteration, counting the corpus bytes.
template <typename F> void OverCorpus(benchmark::State& state, F f) {
  const auto& files = Corpus();
  if (files.empty()) {
    state.SkipWithError("the Go corpus is not installed under /usr/share/gocode/src");
    return;
  }
  int64_t bytes = 0;
  for (const auto& src : files)
    bytes += static_cast<int64_t>(src.size());
  for (auto _ : state)
    for (const auto& src : files)
      benchmark::DoNotOptimize(f(src));
  state.SetBytesProcessed(state.iterations() * bytes);
}

int64_t ScanFile(const std::string& src) {
  token::FileSet fset;
  token::File* f = fset.AddFile("f.go", -1, static_cast<int>(src.size()));
  scanner::Scanner s;
  s.Init(f, src, nullptr, scanner::ScanComments);
  int64_t n = 0;
  while (s.Scan().tok != token::Token::EOF_)
    ++n;
  return n;
}

void BM_ScanCorpus(benchmark::State& state) {
  OverCorpus(state, ScanFile);
}
BENCHMARK(BM_ScanCorpus);

// About size bytes of generic functions with comments, literals and calls.
std::string MakeGenerated(size_t size) {
  std::string s = "package p\n\n";
  for (int i = 0; s.size() < size; ++i)
    s += "// F" + std::to_string(i) + " adds.\nfunc F" + std::to_string(i) +
         "[T ~int | ~string](x T, s []string) (T, error) {\n\tif len(s) > 0x1F && s[0] != "
         "\"a\\n\" {\n"
         "\t\treturn x, nil /* early */\n\t}\n\t_ = 'x' + 1_000 + 0.5e3i\n\treturn x, nil\n}\n\n";
  return s;
}

const std::string& Generated() {
  static const std::string src = MakeGenerated(1 << 20);
  return src;
}

void BM_ScanGenerated(benchmark::State& state) {
  const std::string& src = Generated();
  for (auto _ : state)
    benchmark::DoNotOptimize(ScanFile(src));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ScanGenerated);

size_t ParseFile(const std::string& src) {
  token::FileSet fset;
  ast::Arena arena;
  auto [f, err] = parser::ParseFile(fset, "f.go", src, parser::ParseComments, arena);
  return f->Decls.size() + (err ? 1 : 0);
}

void BM_ParseCorpus(benchmark::State& state) {
  OverCorpus(state, ParseFile);
}
BENCHMARK(BM_ParseCorpus);

// The argument is the size in KiB: the rate stays the same as files grow.
void BM_ParseGenerated(benchmark::State& state) {
  const std::string src = MakeGenerated(static_cast<size_t>(state.range(0)) << 10);
  for (auto _ : state)
    benchmark::DoNotOptimize(ParseFile(src));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ParseGenerated)->Arg(64)->Arg(1024)->Arg(4096);

// About size bytes of table literals, the shape that exercises alignment most.
std::string MakeTables(size_t size) {
  std::string s = "package p\n\n";
  for (int i = 0; s.size() < size; ++i) {
    s += "var table" + std::to_string(i) +
         " = map[string]struct {\n\tName  string\n\tValue int\n}{\n";
    for (int j = 0; j < 20; ++j)
      s += "\t\"key" + std::to_string(j * 37 % 1000) + "\": {\"n" + std::to_string(j) + "\", " +
           std::to_string(j * 1000 + i) + "}, // entry " + std::to_string(j) + "\n";
    s += "}\n\n";
  }
  return s;
}

double PeakRSSMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Prints the parsed trees of a set of files; only printing is timed.
void PrintFiles(benchmark::State& state, const std::vector<std::string>& files) {
  token::FileSet fset;
  ast::Arena arena;
  std::vector<ast::File*> trees;
  int64_t bytes = 0;
  for (const auto& src : files) {
    trees.push_back(parser::ParseFile(fset, "f.go", src, parser::ParseComments, arena).value);
    bytes += static_cast<int64_t>(src.size());
  }
  for (auto _ : state)
    for (const ast::File* f : trees) {
      std::string out;
      printer::Fprint(out, fset, f);
      benchmark::DoNotOptimize(out.data());
    }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_rss_MB"] = PeakRSSMB();
}

void BM_PrintCorpus(benchmark::State& state) {
  if (Corpus().empty()) {
    state.SkipWithError("the Go corpus is not installed under /usr/share/gocode/src");
    return;
  }
  PrintFiles(state, Corpus());
}
BENCHMARK(BM_PrintCorpus);

// The argument is the size in KiB of generated table literals.
void BM_PrintTables(benchmark::State& state) {
  PrintFiles(state, {MakeTables(static_cast<size_t>(state.range(0)) << 10)});
}
BENCHMARK(BM_PrintTables)->Arg(64)->Arg(1024)->Arg(4096);

// Parsing the same tables, for comparison.
void BM_ParseTables(benchmark::State& state) {
  const std::string src = MakeTables(static_cast<size_t>(state.range(0)) << 10);
  for (auto _ : state)
    benchmark::DoNotOptimize(ParseFile(src));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ParseTables)->Arg(1024);

} // namespace
