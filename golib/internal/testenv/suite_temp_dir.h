// A temporary directory shared by the tests of one test program that name the same pattern:
// made when a test first asks for it, removed with everything in it after the last test. For
// fixtures that are costly to make again per test (repositories, a module cache) but must not
// outlive the run.
//
// Only the test environment's TearDown removes it: the children of death tests end inside
// their test and never reach it, so they cannot take the directory from the parent.
#pragma once

#include "golib/internal/testenv/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace testenv {

inline const std::string& SuiteTempDir(std::string_view pattern) {
  class Environment : public ::testing::Environment {
  public:
    explicit Environment(std::string_view pattern) : pattern_(pattern) {}
    const std::string& Path() {
      if (!dir_)
        dir_ = std::make_unique<TempDir>(pattern_);
      return dir_->Path();
    }
    void TearDown() override { dir_.reset(); }

  private:
    std::string pattern_;
    std::unique_ptr<TempDir> dir_;
  };
  // The test framework owns and deletes the environments; the directories go in TearDown.
  static std::map<std::string, Environment*, std::less<>> environments;
  auto it = environments.find(pattern);
  if (it == environments.end())
    it = environments
             .emplace(std::string(pattern),
                      static_cast<Environment*>(
                          ::testing::AddGlobalTestEnvironment(new Environment(pattern))))
             .first;
  return it->second->Path();
}

} // namespace testenv
