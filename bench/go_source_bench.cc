// Scanning and parsing Go source: every file of the third-party corpus, and one generated
// file of about a megabyte, in bytes per second (the rates should match: both are linear).
#include "golib/go/parser/parser.h"
#include "golib/go/scanner/scanner.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace golib;

const std::vector<std::string>& Corpus() {
  static const auto* files = [] {
    auto* out = new std::vector<std::string>;
    namespace fs = std::filesystem;
    const fs::path root = "/usr/share/gocode/src";
    if (!fs::is_directory(root))
      return out;
    for (const auto& e :
         fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
      if (!e.is_regular_file() || e.path().extension() != ".go" ||
          e.path().string().find("/testdata/") != std::string::npos)
        continue;
      std::ifstream in(e.path(), std::ios::binary);
      out->emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }();
  return *files;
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
  const auto& files = Corpus();
  if (files.empty()) {
    state.SkipWithError("the Go corpus is not installed under /usr/share/gocode/src");
    return;
  }
  int64_t bytes = 0;
  for (const auto& f : files)
    bytes += static_cast<int64_t>(f.size());
  for (auto _ : state)
    for (const auto& f : files)
      benchmark::DoNotOptimize(ScanFile(f));
  state.SetBytesProcessed(state.iterations() * bytes);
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
  const auto& files = Corpus();
  if (files.empty()) {
    state.SkipWithError("the Go corpus is not installed under /usr/share/gocode/src");
    return;
  }
  int64_t bytes = 0;
  for (const auto& f : files)
    bytes += static_cast<int64_t>(f.size());
  for (auto _ : state)
    for (const auto& f : files)
      benchmark::DoNotOptimize(ParseFile(f));
  state.SetBytesProcessed(state.iterations() * bytes);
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

} // namespace
