// The compiler table lookups, the current-input names, the -fcompare-debug dump comparison
// and the validation of switches that specs name.
#include "driver/compiler_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "driver/command.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_setup.h"
#include "driver/spec_state.h"
#include "options/option_table.h"

namespace {

using namespace driver;

// Gives each test the driver's global tables in a known state, then checks lookups, name
// splitting, dump comparison and switch marking through them. The diagnostic context is set up
// once for the suite, while the compiler table, the -E flag, the command tables and a scratch
// directory are renewed before every test. Other globals, such as current_input, sysroot and
// startfile_search_list, are not renewed here, so a test that depends on them must set them
// itself.
class CompilerTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    diagnostics::global_context->initialize(static_cast<int>(option_count));
  }
  static void TearDownTestSuite() { diagnostics::global_context->finish(); }
  void SetUp() override {
    init_compiler_table();
    preprocess_only_given = false;
    reset_command_tables();
    // mkdtemp overwrites the X's in place, so the template has to be a writable array; the result
    // is copied into directory because the array ends with this function.
    char dir[] = "/tmp/kob-compiler-table-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
  }
  void TearDown() override {
    // Has to come first: it walks switch_table to free the recorded texts, which a plain reset
    // would lose.
    free_switch_table();
    std::string command = "rm -rf '" + directory + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  // The key of the row that NAME (or LANGUAGE) selects, "#Name" for a not-installed marker,
  // "(none)" for no compiler.
  static std::string key_of(const char* name, const char* language = nullptr) {
    const compiler_entry* row = find_compiler(name, std::strlen(name), language);
    if (!row)
      return "(none)";
    // A suffix row is not what comes back: "x.cc" yields the key "@c++", so the lookup has already
    // gone on from the suffix to the language row. The spec text is returned only when it starts
    // with '#', as for "x.r".
    return row->spec[0] == '#' ? row->spec : row->key;
  }

  // The switch texts live for a whole driver run; a test frees what it recorded.
  static void free_switch_table() {
    // Each entry owns its text and, optionally, a null-terminated array of owned strings. The
    // strings go before the array that holds them; a null array skips the loop, and free accepts
    // null.
    for (switch_entry& s : switch_table) {
      std::free(const_cast<char*>(s.text));
      if (s.arguments)
        for (const char** a = s.arguments; *a; a++)
          std::free(const_cast<char*>(*a));
      std::free(s.arguments);
    }
    // The entries now hold dangling pointers, so the tables must be reset before anything reads
    // them again.
    reset_command_tables();
  }

  // Creates a file in the scratch directory with exactly the bytes of text and returns its full
  // path. EXPECT is used because gtest's ASSERT macros cannot return from a function that has a
  // value to return.
  std::string write(const char* name, const std::string& text) {
    const std::string path = directory + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  std::string directory;
};

TEST_F(CompilerTable, BuiltInRowsEndWithTheNullRow) {
  EXPECT_EQ(compiler_table.size(), builtin_compiler_count);
  EXPECT_EQ(builtin_compilers[builtin_compiler_count].key, nullptr);
  EXPECT_EQ(builtin_compilers[builtin_compiler_count].spec, nullptr);
  for (size_t i = 0; i < builtin_compiler_count; i++) {
    ASSERT_NE(builtin_compilers[i].key, nullptr) << i;
    ASSERT_NE(builtin_compilers[i].spec, nullptr) << builtin_compilers[i].key;
  }
  // Only the C rows need preprocessing; the C++ rows replace the cpp spec.
  int preprocessing = 0;
  // Adds the flags up over the working table, so a new built-in row that sets the flag changes the
  // expected total.
  for (const compiler_entry& row : compiler_table)
    preprocessing += row.needs_preprocessing;
  EXPECT_EQ(preprocessing, 2);
  EXPECT_STREQ(find_compiler("x.cc", 4, nullptr)->preprocessor_spec, "-D_OLM_SOURCE %(cpp)");
}

TEST_F(CompilerTable, SuffixesAndLanguagesSelectRows) {
  struct {
    const char* name;
    const char* language;
    const char* expected;
  } cases[] = {
      {"x.cc", nullptr, "@c++"},
      {"x.CPP", nullptr, "@c++"},
      {"x.c++", nullptr, "@c++"},
      {"dir/x.cxxm", nullptr, "@c++"},
      {"x.hh", nullptr, "@c++-header"},
      {"x.ii", nullptr, "@c++-cpp-output"},
      {"x.c", nullptr, "@c"},
      {"x.s", nullptr, "@assembler"},
      {"x.S", nullptr, "@assembler-with-cpp"},
      {"x.f90", nullptr, "@f95"},
      {"x.go", nullptr, "@go"},
      {"x.r", nullptr, "#Ratfor"},
      {"-", nullptr, "-"},
      {"x.o", nullptr, "(none)"},
      {"cc", nullptr, "(none)"}, // the key must be shorter than the name
      {"libm.so", nullptr, "(none)"},
      // Only suffix rows match endings: these are ordinary files for the linker.
      {"notes-", nullptr, "(none)"},
      {"x@c", nullptr, "(none)"},
      // The language wins over the suffix; "*" is a linker input.
      {"x.c", "c++", "@c++"},
      {"x.cc", "assembler", "@assembler"},
      {"-lm", "*", "(none)"},
  };
  // key_of returns a std::string, so this compares characters rather than the addresses of two
  // literals.
  for (const auto& c : cases)
    EXPECT_EQ(key_of(c.name, c.language), c.expected)
        << c.name << " -x " << (c.language ? c.language : "");
}

TEST_F(CompilerTable, UnknownLanguageIsAnErrorAndNoCompiler) {
  testing::internal::CaptureStderr();
  // The suffix .c would select a row by itself; a language that is not recognized does not fall
  // back to it.
  EXPECT_EQ(key_of("x.c", "cobol"), "(none)");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error: language cobol not recognized"), std::string::npos) << err;
}

TEST_F(CompilerTable, LaterRowsWin) {
  compiler_table.push_back({".foo", "@c++", nullptr, 0, 0});
  EXPECT_EQ(key_of("x.foo"), "@c++");
  // Both rows have the same key, so only the backward search decides: the row appended last hides
  // the one before it.
  compiler_table.push_back({".foo", "@assembler", nullptr, 0, 0});
  EXPECT_EQ(key_of("x.foo"), "@assembler");
}

TEST_F(CompilerTable, StandardInputCannotBeAPrecompiledHeader) {
  // The fatal error ends the process, so the call runs in a child. The dots in the pattern stand
  // for the quote characters, which may vary.
  EXPECT_EXIT(find_compiler("-", 1, "c++-header"), ::testing::ExitedWithCode(1),
              "fatal error: cannot use .-. as input filename for a precompiled header");
  // The same call is accepted once only preprocessing is asked for; SetUp clears the flag again
  // for the next test.
  preprocess_only_given = true;
  EXPECT_EQ(key_of("-", "c++-header"), "@c++-header");
}

TEST_F(CompilerTable, SetInputFileSplitsBaseAndSuffix) {
  struct {
    const char* name;
    const char* base;
    size_t without_suffix;
    const char* suffix;
  } cases[] = {
      {"dir/x.cc", "x.cc", 1, "cc"}, {".bashrc", ".bashrc", 7, ""},
      {"dir.d/file", "file", 4, ""}, {"a.tar.gz", "a.tar.gz", 5, "gz"},
      {"noext", "noext", 5, ""},     {"d/", "", 0, ""},
  };
  for (const auto& c : cases) {
    // A nonzero value is planted so that the zero checked below must come from set_input_file. In
    // the table, only the last dot of the base name counts ("a.tar.gz" leaves 5 bytes, "a.tar"), a
    // leading dot starts no suffix, and a dot in a directory name is ignored.
    current_input.file_status = 1;
    set_input_file(c.name);
    EXPECT_STREQ(current_input.name, c.name);
    EXPECT_EQ(current_input.name_length, std::strlen(c.name));
    EXPECT_STREQ(current_input.base_name, c.base) << c.name;
    EXPECT_EQ(current_input.base_length_with_suffix, std::strlen(c.base)) << c.name;
    EXPECT_EQ(current_input.base_length_without_suffix, c.without_suffix) << c.name;
    EXPECT_STREQ(current_input.suffix, c.suffix) << c.name;
    EXPECT_EQ(current_input.file_status, 0);
  }
}

TEST_F(CompilerTable, CompareDebugDumps) {
  // The expected messages begin with the current input's name, not with the names of the dumps.
  set_input_file("in.cc");
  const std::string a = write("a", "same text\n");
  const std::string b = write("b", "same text\n");
  // Same 10 bytes in length as the first file, so only a comparison of contents can tell them
  // apart; the next file has 12 bytes and is reported by length.
  const std::string c = write("c", "same tExt\n");
  const std::string d = write("d", "longer text\n");
  const std::string e1 = write("e1", "");
  const std::string e2 = write("e2", "");
  struct {
    std::string first, second;
    int result;
    const char* message;
  } cases[] = {
      {a, b, 0, nullptr},
      {e1, e2, 0, nullptr},
      {a, c, 1, "in.cc: '-fcompare-debug' failure\n"},
      {a, d, 1, "in.cc: '-fcompare-debug' failure (length)\n"},
      {a, directory + "/missing", 1, "in.cc: could not determine length of compare-debug file "},
      {directory, a, 1, "in.cc: could not determine length of compare-debug file "},
  };
  for (const auto& k : cases) {
    // The pointers refer to strings inside the case table, which outlives the call.
    char* names[2] = {const_cast<char*>(k.first.c_str()), const_cast<char*>(k.second.c_str())};
    testing::internal::CaptureStderr();
    EXPECT_EQ(compare_debug_dumps(names), k.result) << k.first << " " << k.second;
    std::string err = testing::internal::GetCapturedStderr();
    std::replace(err.begin(), err.end(), '`', '\''); // the untranslated opening quote
    if (k.message)
      EXPECT_NE(err.find(k.message), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
  }
}

TEST_F(CompilerTable, SpecNamedSwitchesAreValidated) {
  struct {
    const char* spec;
    bool user;
    const char* validated; // the switches marked, in table order
  } cases[] = {
      {"%{fsyntax-only:-o %j}", false, "fsyntax-only"},
      {"%{W*}", false, "Wall Wextra"},
      {"%{.cc:-x} %{,c++:-y}", false, ""},
      {"%<fbogus", false, ""},
      {"%<fbogus", true, "fbogus"},
      {"%{!E:%{S:a;c:b}}", false, "S c"},
      {"%{c|S:x} %W{o*} %@{Wall}", false, "o Wall S c"},
      {"%{mcpu=*:%*} %{O*}", false, "mcpu=power9 O2"},
  };
  for (const auto& c : cases) {
    // Marks left by the previous spec would otherwise show up in this one's result, and the fixed
    // indices below need a table that starts empty.
    free_switch_table();
    for (const char* text :
         {"fsyntax-only", "fsyntax-only-x", "Wall", "Wextra", "c", "S", "mcpu=power9", "O2", "o"})
      record_switch(text, 0, nullptr, false, true);
    // Unlike the others, this switch is recorded with a false last argument. That is why
    // "%<fbogus" marks it only in the case that passes true for user.
    record_switch("fbogus", 0, nullptr, false, false);
    // The nine switches above take indices 0 to 8 and fbogus takes 9, so both numbers must follow
    // any change to that list.
    std::swap(switch_table[8], switch_table[9]); // fbogus before o
    scan_spec_for_switches(c.spec, c.user);
    std::string got;
    for (const switch_entry& s : switch_table)
      if (s.validated)
        got += (got.empty() ? "" : " ") + std::string(s.text);
    std::string expected = c.validated;
    // Order of the table, not of the spec.
    std::string ordered;
    // The added blanks make this a whole-word search: "o" must not be found inside "mcpu=power9".
    // For the expected "o Wall S c" the loop builds "Wall c S o".
    for (const switch_entry& s : switch_table)
      if ((" " + expected + " ").find(" " + std::string(s.text) + " ") != std::string::npos)
        ordered += (ordered.empty() ? "" : " ") + std::string(s.text);
    EXPECT_EQ(got, ordered) << c.spec;
  }
}

TEST_F(CompilerTable, SysrootPrefixes) {
  // The search list is global and the checks below look at its head, so it has to start empty.
  clear_prefix_list(&startfile_search_list);
  sysroot = "/sr/";
  sysroot_suffix = nullptr;
  // Sysroot and prefix meet with a slash on both sides, "/sr/" and "/lib/", and the stored result
  // keeps just one: "/sr/lib/".
  add_sysroot_prefix("/lib/", "ANVIL", 1, 0, 1);
  // Without a sysroot the prefix is stored as given. Its other arguments equal those of the first
  // call, and it lands behind that entry.
  sysroot = nullptr;
  add_sysroot_prefix("/usr/lib/", "ANVIL", 1, 0, 1);
  ASSERT_NE(startfile_search_list.plist, nullptr);
  EXPECT_STREQ(startfile_search_list.plist->prefix, "/sr/lib/");
  ASSERT_NE(startfile_search_list.plist->next, nullptr);
  EXPECT_STREQ(startfile_search_list.plist->next->prefix, "/usr/lib/");
  EXPECT_EXIT(add_sysroot_prefix("lib/", "KOB", 1, 0, 1), ::testing::ExitedWithCode(1),
              "fatal error: system path .lib/. is not absolute");
  // SetUp does not clear this list, so the entries would otherwise remain for later tests.
  clear_prefix_list(&startfile_search_list);
}

} // namespace
