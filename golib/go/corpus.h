// The third-party Go corpus that the tests and benchmarks of Go source read: the files that
// the Debian packages named in scripts/go-corpus-packages install under
// /usr/share/gocode/src, as tests/tools/go-corpus lists them (none when the packages are
// missing). Other packages' files there are never read: they need not be canonical.
// A target that includes this defines KOB_GO_CORPUS_TOOL, the path of that script.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace golib::corpus {

inline constexpr const char* kRoot = "/usr/share/gocode/src";

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file of the corpus, in name order.
inline std::vector<std::filesystem::path> PackageFiles() {
  std::vector<std::filesystem::path> out;
  std::string tool = KOB_GO_CORPUS_TOOL;
  std::string command = "sh '";
  for (char c : tool)
    command += c == '\'' ? std::string("'\\''") : std::string(1, c);
  command += "' files";
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  std::string line;
  for (int c; (c = std::fgetc(p)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    out.push_back(line);
    line.clear();
  }
  pclose(p);
  std::sort(out.begin(), out.end());
  return out;
}

// The .go files of the corpus outside testdata directories, in name order.
inline std::vector<std::filesystem::path> Files() {
  std::vector<std::filesystem::path> out;
  for (auto& p : PackageFiles())
    if (p.extension() == ".go" && p.string().find("/testdata/") == std::string::npos)
      out.push_back(p);
  return out;
}

// The directories that hold .go files of the corpus outside testdata, in name order.
inline std::vector<std::filesystem::path> PackageDirs() {
  std::vector<std::filesystem::path> out;
  for (auto& p : Files())
    if (out.empty() || out.back() != p.parent_path())
      out.push_back(p.parent_path());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The module roots of the corpus (gopkg.in/NAME and HOST/OWNER/REPO), in name order.
inline std::vector<std::filesystem::path> ModuleRoots() {
  std::vector<std::filesystem::path> out;
  for (auto& p : PackageFiles()) {
    std::filesystem::path rel = p.lexically_relative(kRoot), root = kRoot;
    size_t depth = rel.begin()->string() == "gopkg.in" ? 2 : 3, n = 0;
    for (auto it = rel.begin(); it != rel.end() && n < depth; ++it, ++n)
      root /= *it;
    if (n == depth && root != p)
      out.push_back(root);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

} // namespace golib::corpus
