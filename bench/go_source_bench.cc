// Scanning Go source: every file of the third-party corpus, and one generated file of about
// a megabyte, in bytes per second (the rates should match: scanning is linear).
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

void BM_ScanGenerated(benchmark::State& state) {
  std::string src = "package p\n\n";
  for (int i = 0; src.size() < (1 << 20); ++i)
    src += "// F" + std::to_string(i) + " adds.\nfunc F" + std::to_string(i) +
           "[T ~int | ~string](x T, s []string) (T, error) {\n\tif len(s) > 0x1F && s[0] != "
           "\"a\\n\" {\n"
           "\t\treturn x, nil /* early */\n\t}\n\t_ = 'x' + 1_000 + 0.5e3i\n\treturn x, nil\n}\n\n";
  for (auto _ : state)
    benchmark::DoNotOptimize(ScanFile(src));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ScanGenerated);

} // namespace
