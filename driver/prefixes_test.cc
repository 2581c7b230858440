/*
 * Checks the order of the candidates that a prefix walk produces and the file lookups built on it.
 * The walk tests use made-up directories and only record the candidate texts, so they need no
 * files. The lookup test builds a small tree in a temporary directory and also checks when
 * remembered answers are dropped. The fixture gives every test the same short suffixes and empty
 * lists, because the code under test works on globals.
 */
#include "driver/prefixes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using driver::path_prefix_list;

// Saves and restores the walk's globals; clears the lists a test fills.
class prefixes_test : public ::testing::Test {
protected:
  void SetUp() override {
    // The order here must match the indices that TearDown uses.
    saved_ = {driver::target_version_suffix, driver::target_suffix, driver::multilib_dir,
              driver::multilib_os_dir, driver::multiarch_dir};
    driver::target_version_suffix = "T/V/";
    driver::target_suffix = "T/";
    driver::multilib_dir = nullptr;
    driver::multilib_os_dir = nullptr;
    driver::multiarch_dir = nullptr;
  }
  void TearDown() override {
    driver::clear_prefix_list(&list_);
    // locate_program searches this global list, so its entries must not reach the next test;
    // clearing it also drops the remembered answers.
    driver::clear_prefix_list(&driver::program_search_list);
    driver::target_version_suffix = saved_[0];
    driver::target_suffix = saved_[1];
    driver::multilib_dir = saved_[2];
    driver::multilib_os_dir = saved_[3];
    driver::multiarch_dir = saved_[4];
  }
  // Returns every candidate in order, each with "f" added as a file name. The callback returns
  // null so that the walk never stops early.
  std::vector<std::string> walk(bool multilib) {
    std::vector<std::string> seen;
    void* result = driver::walk_prefix_candidates(&list_, multilib, 1, [&](char* dir) -> void* {
      seen.push_back(std::string(dir) + "f");
      return nullptr;
    });
    EXPECT_EQ(result, nullptr);
    return seen;
  }
  path_prefix_list list_{nullptr, 0, "test"};
  std::vector<const char*> saved_;
};

using names = std::vector<std::string>;

TEST_F(prefixes_test, MultilibWalkOrderWithAndWithoutOsFlag) {
  driver::multilib_dir = "m";
  driver::multilib_os_dir = "../lib64";
  driver::insert_prefix(&list_, "/p/", nullptr, 1, 0, 0);
  // Without the OS flag the entry ignores "../lib64" and takes "m" in its bare form; the second
  // pass then drops both.
  EXPECT_EQ(walk(true), (names{"/p/T/V/m/f", "/p/m/f", "/p/T/V/f", "/p/f"}));
  driver::clear_prefix_list(&list_);
  // Clearing must also reset the longest length, not just the entries.
  EXPECT_EQ(list_.max_len, 0);
  driver::insert_prefix(&list_, "/p/", nullptr, 1, 0, 1);
  EXPECT_EQ(walk(true), (names{"/p/T/V/m/f", "/p/../lib64/f", "/p/T/V/f", "/p/f"}));
  // Without the multilib flag there is a single plain pass.
  EXPECT_EQ(walk(false), (names{"/p/T/V/f", "/p/f"}));
  // With only an OS directory the second pass tries just the OS entry's bare prefix.
  driver::multilib_dir = nullptr;
  driver::insert_prefix(&list_, "/q/", nullptr, 1, 0, 0);
  // "/q/" has no multilib form to drop, so its two candidates are not repeated; only "/p/" comes
  // back, without its OS directory.
  EXPECT_EQ(walk(true), (names{"/p/T/V/f", "/p/../lib64/f", "/q/T/V/f", "/q/f", "/p/f"}));
  // "." selects nothing.
  driver::multilib_dir = ".";
  driver::multilib_os_dir = ".";
  EXPECT_EQ(walk(true), (names{"/p/T/V/f", "/p/f", "/q/T/V/f", "/q/f"}));
}

// Requirement 2 adds the target directory without a version, 1 allows just the versioned one, and
// 0 allows the bare prefix. The multiarch directory is tried only where the bare prefix is
// allowed.
TEST_F(prefixes_test, MachineSuffixRequirementSelectsForms) {
  struct {
    int requirement;
    const char* multiarch;
    names expected;
  } cases[] = {
      {2, nullptr, {"/P/T/V/f", "/P/T/f"}},
      {1, nullptr, {"/P/T/V/f"}},
      {0, nullptr, {"/P/T/V/f", "/P/f"}},
      {0, "ma", {"/P/T/V/f", "/P/ma/f", "/P/f"}},
      {1, "ma", {"/P/T/V/f"}},
  };
  for (const auto& c : cases) {
    driver::multiarch_dir = c.multiarch;
    driver::insert_prefix(&list_, "/P/", nullptr, 1, c.requirement, 0);
    EXPECT_EQ(walk(false), c.expected) << c.requirement;
    // Each case needs a list with only its own entry.
    driver::clear_prefix_list(&list_);
  }
  // With a multilib directory the multiarch form comes back in the plain pass.
  driver::multilib_dir = "m";
  driver::multiarch_dir = "ma";
  driver::insert_prefix(&list_, "/P/", nullptr, 1, 0, 0);
  EXPECT_EQ(walk(true), (names{"/P/T/V/m/f", "/P/ma/f", "/P/m/f", "/P/T/V/f", "/P/ma/f", "/P/f"}));
}

// Both priority 0 entries come ahead of the priority 1 entries, though "/std1/" was inserted
// first.
TEST_F(prefixes_test, PriorityPutsDashBFirstInGivenOrder) {
  driver::insert_prefix(&list_, "/std1/", nullptr, 1, 1, 0);
  driver::insert_prefix(&list_, "/b1/", nullptr, 0, 1, 0);
  driver::insert_prefix(&list_, "/std2/", nullptr, 1, 1, 0);
  driver::insert_prefix(&list_, "/b2/", nullptr, 0, 1, 0);
  EXPECT_EQ(walk(false), (names{"/b1/T/V/f", "/b2/T/V/f", "/std1/T/V/f", "/std2/T/V/f"}));
  // "/std1/" has 6 characters, and the shorter "/b2/" inserted last must not lower the maximum.
  EXPECT_EQ(list_.max_len, 6);
}

TEST_F(prefixes_test, LookupsTestEachCandidate) {
  // An array rather than a literal pointer, because mkdtemp writes the final name into it.
  char root[] = "/tmp/kob_prefixes_XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  std::string dir = std::string(root) + "/";
  ASSERT_EQ(mkdir((dir + "T").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "T/V").c_str(), 0700), 0);
  // A searchable directory named like the program must not be taken for it.
  ASSERT_EQ(mkdir((dir + "T/V/prog").c_str(), 0700), 0);
  // The temporary stream closes at the end of the statement, so the file is complete before its
  // mode is changed.
  std::ofstream(dir + "prog") << "#!/bin/sh\n";
  ASSERT_EQ(chmod((dir + "prog").c_str(), 0700), 0);
  std::ofstream(dir + "data") << "x";
  ASSERT_EQ(chmod((dir + "data").c_str(), 0600), 0);

  driver::insert_prefix(&driver::program_search_list, dir.c_str(), nullptr, 1, 0, 0);
  char* found = driver::locate_program("prog");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), dir + "prog");
  free(found);
  EXPECT_EQ(driver::locate_program("data"), nullptr); // not executable
  EXPECT_EQ(driver::locate_program("missing"), nullptr);
  // The same file that failed as a program is found when only read access is asked for.
  found = driver::lookup_in_prefixes(&driver::program_search_list, "data", R_OK, false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), dir + "data");
  free(found);

  // Absolute names are only tested, never searched.
  found = driver::locate_program((dir + "prog").c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), dir + "prog");
  free(found);
  EXPECT_EQ(driver::locate_program((dir + "data").c_str()), nullptr);
  EXPECT_EQ(driver::locate_program("/kob-missing/prog"), nullptr);

  // Answers are remembered for the run, until the search list changes: then a program not
  // found before is found, and a prefix put in front wins over the one found before.
  EXPECT_EQ(driver::locate_program("late"), nullptr);
  ASSERT_EQ(mkdir((dir + "front").c_str(), 0700), 0);
  for (const char* path : {"late", "front/prog", "front/late"}) {
    std::ofstream(dir + path) << "#!/bin/sh\n";
    ASSERT_EQ(chmod((dir + path).c_str(), 0700), 0);
  }
  // The file exists by now, so null shows that the answer came from memory and not from a new
  // search.
  EXPECT_EQ(driver::locate_program("late"), nullptr);
  // Priority 0 puts this directory ahead of the first one, and the insertion itself makes the
  // remembered answers invalid.
  driver::insert_prefix(&driver::program_search_list, (dir + "front/").c_str(), nullptr, 0, 0, 0);
  for (const char* name : {"prog", "late"}) {
    found = driver::locate_program(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), dir + "front/" + name);
    free(found);
  }
  // rmdir removes only empty directories, so files go before their directory and inner directories
  // before outer ones.
  unlink((dir + "late").c_str());
  unlink((dir + "front/prog").c_str());
  unlink((dir + "front/late").c_str());
  rmdir((dir + "front").c_str());

  unlink((dir + "prog").c_str());
  unlink((dir + "data").c_str());
  rmdir((dir + "T/V/prog").c_str());
  rmdir((dir + "T/V").c_str());
  rmdir((dir + "T").c_str());
  rmdir(root);
}

} // namespace
