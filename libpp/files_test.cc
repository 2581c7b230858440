// Tests of reading a whole source file converted to UTF-8.
#include "libpp/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Each test gets its own temporary directory, made in SetUp and deleted with its contents in
// TearDown, so the fixed file names used by the tests cannot collide.
struct files_fixture : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place with the name it chose.
    char name[] = "/tmp/libpp_files_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string write(const std::string& name, const std::string& contents) {
    std::string path = dir + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller gets the path.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
};

std::string text_of(const converted_source& s) {
  return std::string(s.data, s.length);
}

TEST_F(files_fixture, converts_and_terminates) {
  // `bom` is how far `data` starts past the allocated block. The UTF-16LE case expects 3, not 2,
  // because the mark is skipped after conversion, when it takes three UTF-8 bytes.
  struct {
    const char* charset;
    std::string contents;
    std::string text;
    size_t bom;
    char terminator;
  } cases[] = {
      {"ISO-8859-1", "caf\xE9\n", "caf\xC3\xA9\n", 0, '\n'},
      {"UTF-8", "\xEF\xBB\xBFint x;\n", "int x;\n", 3, '\n'},
      {"utf-8", "plain", "plain", 0, '\n'},
      {"UTF-16LE",
       std::string("\xFF\xFE"
                   "a\0b\0",
                   6),
       "ab", 3, '\n'},
      {"UTF-8", "ends in cr\r", "ends in cr\r", 0, '\r'},
      {"UTF-8", "", "", 0, '\n'},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string path = write("f" + std::to_string(n++), c.contents);
    converted_source s = read_converted_source(path.c_str(), c.charset);
    SCOPED_TRACE(path);
    ASSERT_NE(s.to_free, nullptr);
    EXPECT_EQ(s.data, s.to_free + c.bom);
    EXPECT_EQ(text_of(s), c.text);
    // The byte just past the text is readable but not counted in `length`; it is a newline unless
    // the text ends in a carriage return.
    EXPECT_EQ(s.data[s.length], c.terminator);
    free(s.to_free);
  }
}

TEST_F(files_fixture, failures_give_all_zero_fields) {
  // Three bytes cannot be whole UTF-16 units, so the conversion must fail.
  std::string odd = write("odd", std::string("a\0b", 3));
  struct {
    std::string path;
    const char* charset;
  } cases[] = {
      {dir + "/missing", "UTF-8"},
      {dir, "UTF-8"},    // a directory
      {odd, "UTF-16LE"}, // does not convert
  };
  for (const auto& c : cases) {
    converted_source s = read_converted_source(c.path.c_str(), c.charset);
    EXPECT_EQ(s.to_free, nullptr) << c.path;
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.length, 0u);
  }
}

TEST_F(files_fixture, reads_a_pipe_past_its_first_block) {
  // Not a regular file: the block starts small and doubles.
  std::string path = dir + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string contents(50000, 'x');
  for (size_t i = 0; i < contents.size(); i += 100)
    contents[i] = '\n';
  // Opening a fifo blocks until the other end is opened too, so writing needs its own thread.
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << contents; });
  converted_source s = read_converted_source(path.c_str(), "UTF-8");
  // Joined before any assertion can return early, since destroying a joinable thread terminates
  // the program.
  writer.join();
  ASSERT_NE(s.to_free, nullptr);
  EXPECT_EQ(text_of(s), contents);
  free(s.to_free);
}

} // namespace
