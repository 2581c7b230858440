// Built-ins, pragmas and #embed through the entries a client uses, for what the test
// client cannot reach: registration conflicts, the counter's limit, and how often a
// resource is read.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "libpp/builtins.h"
#include "libpp/file_layer.h"
#include "libpp/lex.h"
#include "libpp/macro.h"

namespace {

// Drives the reader as a client would: the fixture builds a processor on its own line table, tests
// write source files into a temporary directory, and read_main expands a main file into one line
// of text to compare. Diagnostics go through a hook into a shared list, so a test can count them
// and check level and format. That list outlives a single test, so setup clears it, and a test
// that provokes several diagnostics clears it between steps.
struct report {
  int32_t level;
  std::string format;
};
// Lives at namespace scope because the diagnostic hook is a plain function and has no way to reach
// the fixture object.
std::vector<report> reports;

// Keeps the format string as passed, without filling in its arguments, so tests compare against
// text that still holds %s or %qs.
bool record(cpp_processor*, int32_t level, int32_t, ranged_location*, const char* format,
            va_list*) {
  reports.push_back({level, format});
  return true;
}

class builtins_fixture : public ::testing::Test {
protected:
  // The line table must be initialised before the processor that is given its address. The hook
  // goes in before the options are applied, so a diagnostic raised from there on is recorded.
  void SetUp() override {
    reports.clear();
    line_table_init(&table_, BUILTINS_LOCATION);
    reader_ = cpp_create_processor(CLK_GNUC23, nullptr, &table_);
    reader_->hooks.on_diagnostic = record;
    cpp_apply_options(reader_);
  }
  // Reverse order of setup: the processor was given a pointer to the table, so it goes first.
  void TearDown() override {
    cpp_destroy_processor(reader_);
    line_table_release(&table_);
  }
  // Reads the main file to its end; the spellings of the tokens, blank-separated.
  std::string read_main(const std::string& path) {
    EXPECT_NE(cpp_open_main_file(reader_, path.c_str(), false), nullptr);
    std::string text;
    for (;;) {
      const cpp_lexeme* token = get_expanded_token(reader_);
      if (token->kind == kind_byte(tk::EOF_TOKEN))
        break;
      if (token->kind == kind_byte(tk::PADDING))
        continue;
      if (!text.empty())
        text += ' ';
      // An EMBED token stands for a run of resource bytes, so its length is printed instead of its
      // contents; a run of 98 bytes reads as EMBED98.
      if (token->kind == kind_byte(tk::EMBED))
        text += "EMBED" + std::to_string(token->value.text.length);
      else
        text += reinterpret_cast<const char*>(token_as_text(reader_, token));
    }
    return text;
  }
  // NAME in the fixture's own directory (made with mkdtemp, removed at the end).
  std::string write(const std::string& name, const std::string& text) {
    if (dir_.empty()) {
      // mkdtemp replaces the six X characters in place, so the string itself becomes the
      // directory's name.
      std::string pattern = ::testing::TempDir() + "builtins_test.XXXXXX";
      if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      dir_ = pattern;
    }
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    paths_.push_back(path);
    return path;
  }
  // Runs after TearDown, when the processor is already destroyed. The files go first because rmdir
  // removes only an empty directory.
  ~builtins_fixture() override {
    for (const std::string& p : paths_)
      unlink(p.c_str());
    if (!dir_.empty())
      rmdir(dir_.c_str());
  }

  line_table_record table_{};
  cpp_processor* reader_ = nullptr;
  std::vector<std::string> paths_;
  std::string dir_;
};

void handler(cpp_processor*) {}

TEST_F(builtins_fixture, RegistrationConflictsAreInternalErrorsAndChangeNothing) {
  struct row {
    const char* space;
    const char* name;
    bool deferred;
    bool name_expansion;
    bool null_handler;
    const char* message;
  };
  const row rows[] = {
      {nullptr, "once", false, false, false, "%<#pragma %s%> is already registered"},
      {"KOB", "poison", false, false, false, "%<#pragma %s %s%> is already registered"},
      {nullptr, "KOB", false, false, false,
       "registering %qs as both a pragma and a pragma namespace"},
      {"once", "x", false, false, false, "registering %qs as both a pragma and a pragma namespace"},
      {"KOB", "fresh", true, true, false,
       "registering pragmas in namespace %qs with mismatched name expansion"},
      {nullptr, "fresh", true, true, false,
       "registering pragma %qs with name expansion and no namespace"},
      {nullptr, "fresh", false, false, true, "registering pragma with NULL handler"},
  };
  for (const row& r : rows) {
    reports.clear();
    if (r.deferred)
      cpp_register_deferred_pragma(reader_, r.space, r.name, 1, false, r.name_expansion);
    else
      cpp_register_pragma(reader_, r.space, r.name, r.null_handler ? nullptr : handler, false);
    // Fatal on mismatch, since the next lines index the first report.
    ASSERT_EQ(reports.size(), 1u) << r.message;
    EXPECT_EQ(reports[0].level, level_internal);
    EXPECT_EQ(reports[0].format, r.message);
  }
  // None of them registered anything: "fresh" is still free in both places.
  reports.clear();
  // Had an earlier row left "fresh" behind, one of these two calls would report a duplicate.
  cpp_register_pragma(reader_, nullptr, "fresh", handler, false);
  cpp_register_deferred_pragma(reader_, "KOB", "fresh", 2, false, false);
  EXPECT_TRUE(reports.empty());
}

TEST_F(builtins_fixture, CounterPastItsLimitIsReportedAndStillExpanded) {
  cpp_define_standard_macros(reader_, true);
  // Starts at the last value within the limit, so the first expansion is silent and the later two
  // go past it; the single report expected shows that the error is not repeated.
  reader_->counter_value = 2147483647u;
  std::string path = write("counter.c", "__COUNTER__ __COUNTER__ __COUNTER__\n");
  EXPECT_EQ(read_main(path), "2147483647 2147483648 2147483649");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].level, level_error);
  EXPECT_EQ(reports[0].format, "%<__COUNTER__%> expanded more than 2147483648 times");
}

TEST_F(builtins_fixture, RangesInsideOneHeldRangeReadTheResourceOnce) {
  std::string data = write("data.bin", std::string(200, 'x'));
  std::string main = write("main.c", "#embed \"" + data + "\" limit(100)\n#embed \"" + data +
                                         "\" olm::offset(10) limit(5)\n#embed \"" + data +
                                         "\" olm::offset(150)\n");
  // Taken before the main file is opened, so that file counts towards the difference.
  uint64_t before = file_layer_open_count();
  std::string text = read_main(main);
  // The main file, the first range, and the third range, which the first does not hold.
  EXPECT_EQ(file_layer_open_count() - before, 3u);
  // Spells n single-byte tokens with their commas; the letter x is 120 in decimal.
  auto bytes = [](int n) {
    std::string t;
    for (int i = 0; i < n; ++i)
      t += i == 0 ? "120" : " , 120";
    return t;
  };
  // The 100-byte range comes out as its first byte, a run of 98 and its last byte. The second
  // range lies within bytes 0 to 99; the third covers 150 to 199, hence 50 values, and both are
  // short enough here to be spelled byte by byte.
  EXPECT_EQ(text, "120 , EMBED98 , 120 " + bytes(5) + " " + bytes(50));
  EXPECT_TRUE(reports.empty());
}

} // namespace
