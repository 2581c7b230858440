// Test helpers of the object-file and archive readers: a scratch directory, the cross
// binutils and other outside programs found by glob, running a shell command, whole-file
// reads and writes.
#pragma once

#include "golib/errors/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <glob.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace golib::debug::testing {

// The first path matching pattern, or "".
inline std::string FindTool(const std::string& pattern) {
  glob_t g{};
  std::string found;
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    found = g.gl_pathv[0];
  globfree(&g);
  return found;
}

inline std::string CrossTool(const std::string& name) {
  return FindTool("/usr/bin/powerpc64le-*linux-gnu-" + name);
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Runs a shell command in dir; its exit status.
inline int Shell(const std::string& dir, const std::string& command) {
  std::string full = "cd '" + dir + "' && " + command;
  int st = std::system(full.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// err is a reader's malformed-file error for files of that kind ("ELF", "archive", ...).
inline void ExpectMalformed(const error& err, std::string_view kind) {
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error().rfind("malformed " + std::string(kind) + " file: ", 0), 0u) << err.Error();
}

class ScratchDir {
public:
  ScratchDir() {
    char tmpl[] = "/tmp/golib-debug-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

} // namespace golib::debug::testing
