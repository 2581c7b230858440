// go mod verify's hashing: HashDir over a 100 MB module tree and HashZip over its module
// zip, beside sha256sum over the same file contents and over the zip file. The tree (400
// files of source-like text, 250 KiB each) and its zip are made once under /tmp.
#include "x/mod/dirhash/dirhash.h"
#include "x/mod/zip/zip.h"

#include "golib/os/os.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times the hashing of one generated module that all the benchmarks share. The first benchmark to
// run calls Big, which writes the tree and zips it; later calls reuse both, and a normal exit
// removes them. HashDir, HashZip and the tree's sha256sum report rates over TreeBytes, the
// uncompressed size, so they compare directly. The path and version here must agree with the
// prefix string given to HashDir, since the zip's entry names carry them.
const module::Version kModule{"example.com/big", "v1.0.0"};

// Lets CreateFromDir write to a file. The stream is flushed and closed by the destructor, so the
// zip is complete only once the writer is gone.
class FileWriter final : public golib::io::Writer {
public:
  explicit FileWriter(const fs::path& p) : out_(p, std::ios::binary) {}
  golib::io::IOResult Write(std::string_view p) override {
    out_.write(p.data(), std::streamsize(p.size()));
    return {p.size(), nullptr};
  }

private:
  std::ofstream out_;
};

struct Module {
  fs::path root, tree, zipfile;
  Module() {
    root = fs::temp_directory_path() / ("xmod_hash_bench." + std::to_string(getpid()));
    tree = root / "tree";
    // Beside the tree, not inside it, so that neither the hashing nor TreeBytes picks the zip up.
    zipfile = root / "m.zip";
    fs::create_directories(tree);
    const char* words[] = {
        "func",   "return", "if",  "err", "!=",    "nil",  "{",      "}",  "package",
        "import", "string", "int", "for", "range", "type", "struct", "x",  "y",
        "value",  "index",  ":=",  "(",   ")",     "\n\t", "\n",     "//", "comment"};
    // The fixed seed gives the same text on each run, which keeps timings comparable.
    std::mt19937 rng(42);
    std::ofstream(tree / "go.mod") << "module example.com/big\n";
    for (int f = 0; f < 400; f++) {
      // Integer division puts 40 files in each directory: f = 39 goes to pkg0, 40 to pkg1 and 399
      // to pkg9.
      fs::path dir = tree / ("pkg" + std::to_string(f / 40));
      fs::create_directories(dir);
      std::string text;
      while (text.size() < 250 * 1024) {
        text += words[rng() % (sizeof words / sizeof *words)];
        text += ' ';
        if (rng() % 5 == 0)
          text += std::to_string(rng());
      }
      std::ofstream(dir / ("f" + std::to_string(f) + ".go"), std::ios::binary) << text;
    }
    FileWriter w(zipfile);
    if (golib::error err = zip::CreateFromDir(w, kModule, tree.string()))
      std::abort();
  }
  ~Module() { fs::remove_all(root); }
};

// Built on the first call, which each benchmark makes ahead of its timed loop.
Module& Big() {
  static Module m;
  return m;
}

int64_t TreeBytes() {
  int64_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(Big().tree))
    if (e.is_regular_file())
      n += int64_t(e.file_size());
  return n;
}

void BM_HashDir(benchmark::State& state) {
  Module& m = Big();
  for (auto _ : state) {
    auto [h, err] =
        dirhash::HashDir(m.tree.string(), "example.com/big@v1.0.0", dirhash::DefaultHash);
    if (err)
      state.SkipWithError(err.Error().c_str());
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(state.iterations() * TreeBytes());
}
BENCHMARK(BM_HashDir)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HashZip(benchmark::State& state) {
  Module& m = Big();
  for (auto _ : state) {
    auto [h, err] = dirhash::HashZip(m.zipfile.string(), dirhash::DefaultHash);
    if (err)
      state.SkipWithError(err.Error().c_str());
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(state.iterations() * TreeBytes());
}
BENCHMARK(BM_HashZip)->Unit(benchmark::kMillisecond)->UseRealTime();

// sha256sum over every file of the tree (the bytes HashDir and HashZip digest).
void BM_Sha256sumTree(benchmark::State& state) {
  Module& m = Big();
  // The pipeline's status is that of xargs, which is non-zero when a sha256sum it ran fails.
  std::string cmd =
      "cd '" + m.tree.string() + "' && find . -type f -print0 | xargs -0 sha256sum > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0)
      state.SkipWithError("sha256sum failed");
  state.SetBytesProcessed(state.iterations() * TreeBytes());
}
// The work happens in child processes, so wall time is the measure that counts it.
BENCHMARK(BM_Sha256sumTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// sha256sum over the zip file itself.
void BM_Sha256sumZip(benchmark::State& state) {
  Module& m = Big();
  std::string cmd = "sha256sum '" + m.zipfile.string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0)
      state.SkipWithError("sha256sum failed");
}
BENCHMARK(BM_Sha256sumZip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
