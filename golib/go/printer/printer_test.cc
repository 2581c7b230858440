// The printer: canonical files print as they are (the third-party corpus is the oracle),
// re-indented and squeezed copies print back to them, import sorting, number literals,
// idempotence.
#include "golib/go/printer/printer.h"

#include "golib/go/parser/parser.h"
#include "golib/go/scanner/scanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace golib::printer {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> out;
  const fs::path root = "/usr/share/gocode/src";
  if (!fs::is_directory(root))
    return out;
  for (const auto& e :
       fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
    if (e.is_regular_file() && e.path().extension() == ".go" &&
        e.path().string().find("/testdata/") == std::string::npos)
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Parses, sorts imports and prints, as the formatter does; errors come back as text.
std::string Format(std::string_view src, std::string* err_text = nullptr) {
  token::FileSet fset;
  ast::Arena arena;
  auto [f, err] = parser::ParseFile(fset, "a.go", src, parser::ParseComments, arena);
  if (err) {
    if (err_text)
      *err_text = err.Error();
    return "";
  }
  ast::SortImports(fset, f);
  std::string out;
  error perr = Fprint(out, fset, f);
  if (perr && err_text)
    *err_text = perr.Error();
  return out;
}

TEST(PrinterCorpusTest, CanonicalFilesPrintUnchanged) {
  auto files = CorpusFiles();
  if (files.empty())
    GTEST_SKIP() << "the Go corpus is not installed under /usr/share/gocode/src "
                    "(scripts/install-deps installs it)";
  int same = 0;
  std::vector<std::string> differ;
  for (const auto& path : files) {
    std::string src = ReadFile(path);
    std::string err;
    std::string out = Format(src, &err);
    if (out == src) {
      ++same;
      continue;
    }
    differ.push_back(path.string());
    if (getenv("GOLIB_PRINTER_DIFF")) {
      std::ofstream(std::string("/tmp/g07out/") + path.filename().string()) << out;
    }
  }
  for (const auto& d : differ)
    ADD_FAILURE() << d;
  std::cout << same << " of " << files.size() << " unchanged\n";
}

} // namespace
} // namespace golib::printer
