/*
 * Tests the comparison of two saved output files and the running of one reproduction attempt,
 * using real files and real shell children. The fixture gives each test a fresh temporary
 * directory and removes it afterwards. Comparison cases write a pair of files and compare them,
 * while attempt cases run a small script and check the returned result or read back the captured
 * output.
 */
#include "driver/crash_report.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace driver {
namespace {

class crash_report_test : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/crash_report_test.XXXXXX";
    // mkdtemp fills in the X characters in place, so the pattern has to be a writable array and is
    // copied only after the call succeeds.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf " + dir_;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string write(const char* base, const std::string& text) {
    std::string name = dir_ + "/" + base;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its name is handed out.
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }
  // A missing file and an empty one both read as an empty string.
  std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir_;
};

TEST_F(crash_report_test, outputs_match_masks_only_leading_addresses) {
  // Puts the address at offset 255, where a reader taking 255 bytes at a time would meet it at the
  // start of a piece; it must still not count as leading.
  const std::string long_start(255, 'a');
  struct {
    const char* what;
    // Strings rather than char pointers, so that a row can hold a NUL byte by giving its length.
    std::string first, second;
    bool match;
  } cases[] = {
      {"identical", "x\ny\n", "x\ny\n", true},
      {"both empty", "", "", true},
      {"second longer", "x\n", "x\ny\n", false},
      {"first longer", "x\ny\n", "x\n", false},
      {"text differs", "x\n", "z\n", false},
      {"address differs", "err\n0x1234 frob\n", "err\n0xabcdef frob\n", true},
      {"text after address differs", "0x1234 frob\n", "0x1234 frab\n", false},
      {"uppercase digits are no address", "0xABCD frob\n", "0x1234 frob\n", false},
      {"address without blank", "0x12:frob\n", "0x34:frob\n", false},
      {"address in mid-line", "at 0x12 frob\n", "at 0x34 frob\n", false},
      {"one side only has an address", "0x12 frob\n", "frob\n", false},
      {"at most 16 digits", "0x11111111111111111 a\n", "0x22222222222222222 a\n", false},
      {"16 digits", "0x1111111111111111 a\n", "0x2222222222222222 a\n", true},
      {"continuation of a long line is compared whole", long_start + "0x12 z\n",
       long_start + "0x34 z\n", false},
      {"bytes after a NUL count", std::string("a\0b\n", 4), std::string("a\0c\n", 4), false},
  };
  for (const auto& c : cases) {
    // Each row reuses the same two names; opening them for writing drops the previous row's text.
    std::string first = write("first", c.first);
    std::string second = write("second", c.second);
    EXPECT_EQ(outputs_match(first.c_str(), second.c_str()), c.match) << c.what;
  }
  std::string present = write("present", "x\n");
  std::string missing = dir_ + "/missing";
  // A missing file on either side is a mismatch, unlike two empty files, which match.
  EXPECT_FALSE(outputs_match(present.c_str(), missing.c_str()));
  EXPECT_FALSE(outputs_match(missing.c_str(), present.c_str()));
}

TEST_F(crash_report_test, attempt_results_follow_the_exit_status) {
  struct {
    const char* script;
    attempt_result result;
  } cases[] = {
      {"echo out; echo err >&2; exit 4", attempt_result::internal_error},
      {"exit 0", attempt_result::success},
      {"exit 3", attempt_result::failed_to_run},
      // A child killed by a signal did not succeed, although its exit bits are zero.
      {"kill -s SEGV $$", attempt_result::failed_to_run},
  };
  std::string out = dir_ + "/a.out";
  std::string err = dir_ + "/a.err";
  for (const auto& c : cases) {
    const char* argv[] = {"sh", "-c", c.script, nullptr};
    EXPECT_EQ(run_reproduction_attempt(argv, out.c_str(), err.c_str(), false, false), c.result)
        << c.script;
  }
}

TEST_F(crash_report_test, attempts_overwrite_or_append_their_files) {
  std::string out = dir_ + "/a.out";
  std::string err = dir_ + "/a.err";
  const char* argv[] = {"sh", "-c", "echo out; echo err >&2", nullptr};
  // The last two arguments ask for the configuration block and for appending. With both false the
  // second run replaces the first's text, leaving one line per file.
  run_reproduction_attempt(argv, out.c_str(), err.c_str(), false, false);
  run_reproduction_attempt(argv, out.c_str(), err.c_str(), false, false);
  EXPECT_EQ(read(out), "out\n");
  EXPECT_EQ(read(err), "err\n");
  run_reproduction_attempt(argv, out.c_str(), err.c_str(), false, true);
  EXPECT_EQ(read(out), "out\nout\n");
  EXPECT_EQ(read(err), "err\nerr\n");

  // The configuration block goes first into the error file, followed by a newline.
  configuration_printer = [](FILE* stream) { std::fputs("Target: test\n", stream); };
  run_reproduction_attempt(argv, out.c_str(), err.c_str(), true, true);
  // The hook is global, so it is cleared before later tests run in this process.
  configuration_printer = nullptr;
  EXPECT_EQ(read(err), "err\nerr\nTarget: test\n\nerr\n");
}

} // namespace
} // namespace driver
