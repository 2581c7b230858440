// A private temporary directory for a test, made with os::MkdirTemp (mode 0700, a name no
// other run shares) and removed with everything in it when the object ends. Tests that
// write files use one instead of fixed names under /tmp, so that two runs on one machine
// never meet and nothing is left behind.
#pragma once

#include "golib/os/os.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace testenv {

class TempDir {
public:
  explicit TempDir(std::string_view pattern) {
    auto [dir, err] = golib::os::MkdirTemp("", pattern);
    if (err) {
      std::fprintf(stderr, "testenv: cannot make a temporary directory: %s\n", err.Error().c_str());
      std::abort();
    }
    path_ = dir;
  }
  ~TempDir() { (void)golib::os::RemoveAll(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // NAME inside the directory.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
  std::string path_;
};

} // namespace testenv
