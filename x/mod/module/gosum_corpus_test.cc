// go.sum files of the third-party Go corpus (golib/go/corpus.h): every (path, version)
// pair passes Check, and sorting the pairs reproduces each file's own order, the "/go.mod"
// entry of a version right after the version's own. A go.sum with no lines is valid.
#include "x/mod/module/module.h"

#include "golib/go/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const char* const corpus_root = golib::corpus::kRoot;

std::vector<fs::path> go_sum_files() {
  std::vector<fs::path> files;
  for (const fs::path& p : golib::corpus::PackageFiles())
    if (p.filename() == "go.sum")
      files.push_back(p);
  return files;
}

TEST(GoSumCorpus, SortReproducesFileOrder) {
  std::vector<fs::path> files = go_sum_files();
  if (files.empty())
    GTEST_SKIP() << "no go.sum under " << corpus_root
                 << " (scripts/install-deps installs Debian's Go sources)";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file);
    std::vector<module::Version> pairs;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string path, version, hash;
      ASSERT_TRUE(fields >> path >> version >> hash) << line;
      // A line per hash: a version can have several; the order is that of the pairs.
      if (pairs.empty() || pairs.back().Path != path || pairs.back().Version != version)
        pairs.push_back({path, version});
      std::string bare = version.substr(0, version.find('/'));
      EXPECT_FALSE(module::Check(path, bare)) << module::Check(path, bare).Error();
    }
    if (pairs.empty())
      continue;
    std::vector<module::Version> sorted = pairs;
    std::reverse(sorted.begin(), sorted.end());
    module::Sort(sorted);
    EXPECT_EQ(sorted, pairs);
  }
}

} // namespace
