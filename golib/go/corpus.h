// The third-party Go corpus that the tests and benchmarks of Go source read: every .go file
// that Debian's Go library packages install under /usr/share/gocode/src, outside testdata
// directories, in name order (none when the packages are missing).
#pragma once

#include <algorithm>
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

inline std::vector<std::filesystem::path> Files() {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  if (!fs::is_directory(kRoot))
    return out;
  for (const auto& e :
       fs::recursive_directory_iterator(kRoot, fs::directory_options::skip_permission_denied))
    if (e.is_regular_file() && e.path().extension() == ".go" &&
        e.path().string().find("/testdata/") == std::string::npos)
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace golib::corpus
