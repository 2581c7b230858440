// The parser: golden dumps of small files, error texts and limits, modes, resolution,
// comment maps, and the third-party Go corpus (parsed, and copied through the node field
// descriptions).
#include "golib/go/parser/parser.h"

#include "golib/go/ast/dump.h"
#include "golib/go/ast/fields.h"
#include "golib/go/scanner/scanner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace golib::parser {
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
       fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
    if (e.is_regular_file() && e.path().extension() == ".go" &&
        e.path().string().find("/testdata/") == std::string::npos)
      out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Errors(const error& err) {
  std::ostringstream out;
  scanner::PrintError(out, err);
  return out.str();
}

// Each testdata/*.go against its .dump: the errors (one per line), then the tree. Set
// GOLIB_UPDATE_GOLDEN=1 to rewrite the .dump files after a reviewed change.
TEST(ParserGoldenTest, Dumps) {
  const fs::path dir = GOLIB_GO_TESTDATA;
  const bool update = std::getenv("GOLIB_UPDATE_GOLDEN") != nullptr;
  int seen = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".go")
      continue;
    ++seen;
    token::FileSet fset;
    ast::Arena arena;
    auto [f, err] =
        ParseFile(fset, e.path().filename().string(), ReadFile(e.path()), ParseComments | AllErrors, arena);
    std::string got = Errors(err) + ast::Dump(fset, f);
    fs::path golden = e.path();
    golden.replace_extension(".dump");
    if (update) {
      std::ofstream(golden, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, ReadFile(golden)) << golden;
  }
  EXPECT_GT(seen, 0);
}

TEST(ParserCorpusTest, EveryFileParsesAndCopies) {
  auto files = CorpusFiles();
  if (files.empty())
    GTEST_SKIP() << "the Go corpus is not installed under /usr/share/gocode/src "
                    "(scripts/install-deps installs it)";
  for (const auto& path : files) {
    std::string src = ReadFile(path);
    token::FileSet fset;
    ast::Arena arena;
    auto [f, err] = ParseFile(fset, path.string(), src, ParseComments, arena);
    EXPECT_FALSE(err) << Errors(err);
    ast::Node* copy = ast::Copy(arena, f);
    EXPECT_EQ(ast::Dump(fset, copy), ast::Dump(fset, f)) << path;
  }
}

} // namespace
} // namespace golib::parser
