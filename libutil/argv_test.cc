// Tests of argument-vector splitting and writing, and of response-file expansion. The
// expansion's user-visible behaviour (messages, exit status, missing and empty files) is
// also covered by the lit tests of util-tool; these check the vectors themselves.
#include "libutil/argv.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using strings = std::vector<std::string>;

// Takes a vector made by the library (or null) and frees it.
strings take_argv(char** argv) {
  strings result;
  if (argv == nullptr)
    return {"<null>"};
  for (char** p = argv; *p != nullptr; ++p)
    result.push_back(*p);
  free_argv(argv);
  return result;
}

strings split(const char* text) {
  return take_argv(split_into_argv(text));
}

std::string written(const strings& args) {
  std::vector<const char*> argv;
  for (const auto& a : args)
    argv.push_back(a.c_str());
  argv.push_back(nullptr);
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  EXPECT_EQ(write_argv_to_file(argv.data(), stream), 0);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

std::string show(const strings& args) {
  std::string out = "{";
  for (const auto& a : args) {
    out += " [";
    for (unsigned char c : a)
      out += c == '\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
    out += "]";
  }
  return out + " }";
}

TEST(SplitTest, QuotingRules) {
  struct {
    const char* text;
    strings expected;
  } cases[] = {
      {"", {}},
      {" \t\n\v\f\r", {}},
      {"a", {"a"}},
      {"  one\ttwo\nthree  ", {"one", "two", "three"}},
      {"a\\ b 'c d' \"e\\\"f\"", {"a b", "c d", "e\"f"}},
      {"one\\\ntwo", {"onetwo"}}, // line continuation
      {"''", {""}},
      {"\"\"", {""}},
      {"x '' y", {"x", "", "y"}},
      {"a''b\"\"c", {"abc"}},
      {"'a\\b'", {"a\\b"}},         // backslash literal in single quotes
      {"\"a\\b\"", {"a\\b"}},       // kept before an ordinary character
      {"\"\\$\\`\\\\\"", {"$`\\"}}, // escapes inside double quotes
      {"\"a\\\nb\"", {"ab"}},       // continuation inside double quotes too
      {"'a b\nc'", {"a b\nc"}},     // blanks inside quotes belong to the argument
      {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
      {"a\\", {"a"}}, // a trailing backslash escapes nothing
      {"'unterminated", {"unterminated"}},
      {"\xe9t\xe9 \xff", {"\xe9t\xe9", "\xff"}}, // bytes above 127 are ordinary
  };
  for (const auto& c : cases)
    EXPECT_EQ(split(c.text), c.expected) << "text: " << show({c.text});
  EXPECT_EQ(split(nullptr), strings{"<null>"});
}

TEST(SplitTest, ManyArgumentsGrowTheVector) {
  std::string text;
  strings expected;
  for (int i = 0; i < 1000; ++i) {
    expected.push_back("arg" + std::to_string(i));
    text += expected.back() + " ";
  }
  EXPECT_EQ(split(text.c_str()), expected);
}

TEST(WriteTest, QuotesWithBackslashes) {
  EXPECT_EQ(written({"a b", ""}), "a\\ b\n\"\"\n");
  EXPECT_EQ(written({"x\"y'z\\", "\t\v\f\r"}), "x\\\"y\\'z\\\\\n\\\t\\\v\\\f\\\r\n");
  // A line feed goes inside single quotes, since a backslash-newline is a continuation.
  EXPECT_EQ(written({"a\nb"}), "a'\n'b\n");
  EXPECT_EQ(written({}), "");
}

TEST(WriteTest, RoundTripsThroughSplitting) {
  const strings cases[] = {
      {""},
      {"", "", "x", ""},
      {"a\\\nb"}, // an argument that itself holds a backslash-newline
      {"''"},
      {"\"\""},
      {" ", "\t", "\n", "\v", "\f", "\r", " \t\n\v\f\r "},
      {"\n"},
      {"\n\n", "a\n", "\nb"},
      {"'", "\"", "\\", "\\\\", "'\\''", "\"\\\"\""},
      {"it's \"quoted\"", "C:\\dir\\file name", "$HOME", "`cmd`"},
      {"\xe9\xff\x80"},
  };
  for (const auto& args : cases) {
    std::string text = written(args);
    EXPECT_EQ(split(text.c_str()), args) << show(args) << " written as " << show({text});
  }
}

TEST(WriteTest, ReportsFailures) {
  const char* argv[] = {"a", nullptr};
  EXPECT_EQ(write_argv_to_file(argv, nullptr), 1);
  FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr)
    GTEST_SKIP() << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(write_argv_to_file(argv, full), 1);
  std::fclose(full);
}

TEST(VectorTest, CountDupFree) {
  EXPECT_EQ(count_argv(nullptr), 0);
  EXPECT_EQ(dup_argv(nullptr), nullptr);
  free_argv(nullptr);

  const char* empty[] = {nullptr};
  EXPECT_EQ(count_argv(empty), 0);
  EXPECT_EQ(take_argv(dup_argv(empty)), strings{});

  char first[] = "one";
  char* argv[] = {first, const_cast<char*>("two"), nullptr};
  EXPECT_EQ(count_argv(argv), 2);
  char** copy = dup_argv(argv);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy[0], argv[0]); // deep: strings are copies too
  first[0] = 'O';
  EXPECT_EQ(take_argv(copy), (strings{"one", "two"}));
}

// Response files in a scratch directory; the test process moves into it so that the '@'
// arguments can use short names.
class ExpandTest : public testing::Test {
protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/argv-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string file(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  // Expands args and checks the caller's vector survived untouched.
  strings expand(const strings& args) {
    std::vector<std::string> originals(args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : originals)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> pointers = argv;

    int argc = static_cast<int>(args.size());
    char** expanded = argv.data();
    expand_response_files(&argc, &expanded);

    EXPECT_EQ(argv, pointers) << "the caller's array was changed";
    EXPECT_EQ(originals, args) << "the caller's strings were changed";
    EXPECT_EQ(argc, count_argv(expanded));
    if (expanded == argv.data())
      return {originals.begin(), originals.end()};
    return take_argv(expanded);
  }

  std::string dir_;
};

TEST_F(ExpandTest, ReplacesAtArgumentsRecursively) {
  std::string inner = file("inner.rsp", "m 'n o'\n");
  std::string outer = file("outer.rsp", "x @" + inner + " y\n");
  EXPECT_EQ(expand({"prog", "a", "@" + outer, "b", "@" + inner}),
            (strings{"prog", "a", "x", "m", "n o", "y", "b", "m", "n o"}));
}

TEST_F(ExpandTest, LeavesWhatItCannotExpand) {
  std::string rsp = file("a.rsp", "x");
  std::string missing = "@" + dir_ + "/missing";
  // The program name is never expanded, nor is a lone '@' (there is no file "").
  EXPECT_EQ(expand({"@" + rsp, missing, "@", "-o@" + rsp}),
            (strings{"@" + rsp, missing, "@", "-o@" + rsp}));
}

TEST_F(ExpandTest, ContentsEndAtNulAndEmptyFilesVanish) {
  std::string empty = file("empty.rsp", "");
  std::string blank = file("blank.rsp", " \n\t\n");
  std::string nul = file("nul.rsp", std::string("a b\0c d", 7));
  EXPECT_EQ(expand({"prog", "@" + empty, "1", "@" + blank, "2", "@" + nul}),
            (strings{"prog", "1", "2", "a", "b"}));
  EXPECT_EQ(expand({"prog", "@" + empty}), strings{"prog"});
}

TEST_F(ExpandTest, LargeFileKeepsOrder) {
  std::string text;
  strings expected = {"prog", "first"};
  for (int i = 0; i < 20000; ++i) {
    expected.push_back(std::to_string(i));
    text += expected.back() + "\n";
  }
  expected.push_back("last");
  std::string rsp = file("big.rsp", text);
  EXPECT_EQ(expand({"prog", "first", "@" + rsp, "last"}), expected);
}

TEST_F(ExpandTest, FatalConditionsNameTheProgram) {
  std::string self = dir_ + "/self.rsp";
  file("self.rsp", "a @" + self + "\n");
  EXPECT_EXIT(expand({"my-prog", "@" + self}), testing::ExitedWithCode(1),
              "^my-prog: error: too many @-files encountered\n$");
  EXPECT_EXIT(expand({"my-prog", "@" + dir_}), testing::ExitedWithCode(1),
              "^my-prog: error: @-file refers to a directory\n$");
}

} // namespace
