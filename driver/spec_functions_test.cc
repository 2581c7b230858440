// The functions specs call with "%:name(...)", called through the table as the interpreter
// calls them: argument words in, a spec text or null out. Fatal errors run in death tests.
#include "driver/spec_functions.h"

#include <gtest/gtest.h>

#include "driver/compiler_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/context.h"
#include "driver/command.h"
#include "driver/host_cpu.h"
#include "driver/named_specs.h"
#include "driver/prefixes.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "options/option_table.h"

namespace {

using namespace driver;

// Runs the rows of the spec function table with argument words and checks the returned text
// together with the driver globals a row reads or changes. The fixture puts those globals back to
// a known state before each test, and a test then sets switches, modes, prefix lists or files
// before it calls a row by name. Several tests are sequences whose later calls depend on state
// left by earlier ones, such as the pending random seed, so their statements cannot be reordered.
// Null is turned into a text of its own because the empty text is already the predicates' "true".
const char* const null_result = "(null)";

// Calls the table row NAME with WORDS; "(null)" stands for a null result.
std::string call(const char* name, std::vector<const char*> words) {
  // The walk has no count and ends at the row whose name is null, so the table's last row is
  // needed here as well.
  for (const spec_function* row = spec_function_table; row->name != nullptr; ++row)
    if (strcmp(row->name, name) == 0) {
      const char* result = row->func(static_cast<int>(words.size()), words.data());
      // A std::string cannot be built from a null pointer, hence the substitution. The conversion
      // also copies the text, so a result stays comparable after a later call has changed driver
      // state.
      return result != nullptr ? result : null_result;
    }
  // An ASSERT macro returns without a value and so cannot be used in a function that returns a
  // string; the failure is recorded and the caller goes on with the null text.
  ADD_FAILURE() << "no spec function " << name;
  return null_result;
}

// Fatal errors end the process with status 1 and print "fatal error: " and the message.
#define EXPECT_FATAL(statement, message)                                                           \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), "fatal error: " message)
// Broken invariants are internal compiler errors, with a status of their own.
#define EXPECT_INTERNAL(statement)                                                                 \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(4), "internal compiler error: ")

// The driver keeps its state in globals that outlive a test, so a test that sets a further global
// must either have it reset in SetUp or restore it itself, as LocalCpuDetect does with the auxv
// path.
class SpecFunctions : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    diagnostics::global_context->initialize(static_cast<int>(option_count));
  }
  static void TearDownTestSuite() { diagnostics::global_context->finish(); }

  // A switch as command processing keeps it (the texts are the test's own).
  static void add_switch(const char* text) {
    // TEXT has no leading dash, for example "mversion=10.5". Callers pass string literals, which
    // stay valid however long the table holds the entry.
    switch_table.push_back(switch_entry{text, nullptr, 0, true, true, false});
  }
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/kob-spec-functions-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
    reset_command_tables();
    output_names.clear();
    // Undoes the sanitizer sets, debug level and DWARF version that tests write directly into the
    // options.
    global_options = option_values_defaults;
    undefined_spec_variables_allowed = false;
    compare_debug_mode = 0;
    compare_debug_options = nullptr;
    // A first -fcompare-debug run leaves its seed pending until a second run consumes it. A test
    // that ends after a first run would otherwise hand its seed to the next test.
    compare_random_seed[0] = '\0';
    dump_dir = dump_base = dump_base_ext = aux_base = nullptr;
    // The length goes with aux_base, and the two must be changed together.
    aux_base_length = 0;
    current_input = current_input_state{};
    sysroot = sysroot_headers_suffix = nullptr;
  }
  void TearDown() override {
    // The lists name directories inside the temporary directory deleted below. Clearing them also
    // gives the next test empty lists, which FindFileAndPlugindir relies on for its first
    // expectations.
    clear_prefix_list(&startfile_search_list);
    clear_prefix_list(&include_search_list);
    std::string command = "rm -rf '" + directory + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  // Creates a file below the test directory, with its parent directories, and returns the absolute
  // name. For "lib/extra.specs" the parent is the test directory plus "/lib". The single quotes
  // let the shell take names with blanks, such as "odd dir%", as one word; RELATIVE must therefore
  // contain no single quote itself.
  std::string make_file(const std::string& relative, const char* text = "") {
    std::string path = directory + "/" + relative;
    std::string parent = path.substr(0, path.rfind('/'));
    std::string command = "mkdir -p '" + parent + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    FILE* f = fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
    return path;
  }

  // Makes NAME the current input, as per-input compilation does.
  void set_input(const char* name) {
    // Starts from a blank state so that nothing recorded for an earlier input remains beside the
    // new name.
    current_input = current_input_state{};
    set_input_file(name);
  }

  // Absolute and without a final slash. Tests add the slash themselves when they build a search
  // prefix, because the expected results are the prefix followed directly by the file name.
  std::string directory;
};

TEST_F(SpecFunctions, TableHasEveryFunctionInOrderAndEndsWithNullRow) {
  const char* const names[] = {"getenv",
                               "if-exists",
                               "if-exists-else",
                               "if-exists-then-else",
                               "sanitize",
                               "replace-outfile",
                               "remove-outfile",
                               "version-compare",
                               "include",
                               "find-file",
                               "find-plugindir",
                               "print-asm-header",
                               "compare-debug-dump-opt",
                               "compare-debug-self-opt",
                               "pass-through-libs",
                               "dumps",
                               "gt",
                               "debug-level-gt",
                               "dwarf-version-gt",
                               "fortran-preinclude-file",
                               "join",
                               "local_cpu_detect"};
  // Ties the list to the constant: a function added to one but not the other stops the build, and
  // the loop below cannot run past the names.
  static_assert(sizeof names / sizeof names[0] == spec_function_count);
  for (size_t i = 0; i < spec_function_count; ++i) {
    EXPECT_STREQ(spec_function_table[i].name, names[i]);
    EXPECT_NE(spec_function_table[i].func, nullptr) << names[i];
  }
  // The array has one element more than the count, so this index is valid and is the terminating
  // row.
  EXPECT_EQ(spec_function_table[spec_function_count].name, nullptr);
  EXPECT_EQ(spec_function_table[spec_function_count].func, nullptr);
}

TEST_F(SpecFunctions, GetenvEscapesEveryCharacterOfTheValue) {
  setenv("KOB_SPEC_TEST_VAR", "/home/u", 1);
  EXPECT_EQ(call("getenv", {"KOB_SPEC_TEST_VAR", "/x"}), "\\/\\h\\o\\m\\e\\/\\u/x");
  setenv("KOB_SPEC_TEST_VAR", "a b%c", 1);
  EXPECT_EQ(call("getenv", {"KOB_SPEC_TEST_VAR", ""}), "\\a\\ \\b\\%\\c");
  // A wrong number of words gives null here and no error, even though the variable is set.
  EXPECT_EQ(call("getenv", {"KOB_SPEC_TEST_VAR"}), null_result);
  EXPECT_EQ(call("getenv", {"KOB_SPEC_TEST_VAR", "a", "b"}), null_result);
  unsetenv("KOB_SPEC_TEST_VAR");

  undefined_spec_variables_allowed = true;
  // For an undefined variable the allowed result is a slash and the variable's name; the suffix
  // "/x" is dropped.
  EXPECT_EQ(call("getenv", {"KOB_SPEC_TEST_VAR", "/x"}), "/KOB_SPEC_TEST_VAR");
  undefined_spec_variables_allowed = false;
  // The expected message is a regular expression. The dots around the name match whatever quote
  // characters the diagnostic prints.
  EXPECT_FATAL(call("getenv", {"KOB_SPEC_TEST_VAR", "/x"}),
               "environment variable .KOB_SPEC_TEST_VAR. not defined");
}

TEST_F(SpecFunctions, IfExistsFamilyAcceptsOnlyReadableAbsoluteNames) {
  const std::string file = make_file("present.h");
  const std::string missing = directory + "/missing.h";
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  // Inside the directory the relative name "present.h" does exist, so the cases that refuse it
  // show that being relative is the reason and not being absent.
  ASSERT_EQ(chdir(directory.c_str()), 0);
  const char* f = file.c_str();
  const char* m = missing.c_str();
  struct {
    const char* function;
    std::vector<const char*> words;
    std::string expected;
  } const cases[] = {
      {"if-exists", {f}, file},
      {"if-exists", {m}, null_result},
      {"if-exists", {"present.h"}, null_result}, // relative, although it exists here
      {"if-exists", {f, "x"}, null_result},
      {"if-exists-else", {f, "other"}, file},
      {"if-exists-else", {m, "other"}, "other"},
      {"if-exists-else", {"present.h", "other"}, "other"},
      {"if-exists-else", {f}, null_result},
      {"if-exists-then-else", {f, "then", "else"}, "then"},
      {"if-exists-then-else", {m, "then", "else"}, "else"},
      {"if-exists-then-else", {f, "then"}, "then"},
      {"if-exists-then-else", {m, "then"}, null_result},
      {"if-exists-then-else", {f}, null_result},
      {"if-exists-then-else", {f, "a", "b", "c"}, null_result},
  };
  // The checks in the loop are non-fatal, so a failing case still reaches the chdir that restores
  // the working directory for the rest of the process.
  for (const auto& c : cases)
    EXPECT_EQ(call(c.function, c.words), c.expected)
        << c.function << " with " << c.words.size() << " words, first " << c.words[0];
  ASSERT_EQ(chdir(saved), 0);
}

TEST_F(SpecFunctions, SanitizeTestsTheSanitizerSet) {
  // Bits 5 to 25. The cases below probe both ends, 0x20 and 0x2000000, and the first bit beyond,
  // 0x4000000.
  const uint64_t undefined_checks = 0x3ffffe0;
  // A user and a kernel variant share one bit and differ in another: 0x3 is 0x1 with 0x2, and 0x5
  // is 0x1 with 0x4. For "undefined", trapping checks are taken out first: set 0x60 with trap 0x20
  // leaves 0x40 and holds, while trap 0x60 leaves nothing. The last case has all bits set, so an
  // unknown name is false whatever the set is.
  struct {
    uint64_t set, trap;
    const char* name;
    bool on;
  } const cases[] = {
      {0x3, 0, "address", true},
      {0x5, 0, "address", false},
      {0x5, 0, "kernel-address", true},
      {0x30000000, 0, "hwaddress", true},
      {0x30000000, 0, "kernel-hwaddress", false},
      {0x50000000, 0, "kernel-hwaddress", true},
      {0x100000000, 0, "memtag-stack", true},
      {0x8, 0, "thread", true},
      {0x3, 0, "thread", false},
      {0x20, 0, "undefined", true},
      {0x2000000, 0, "undefined", true},
      {0x4000000, 0, "undefined", false}, // pointer-compare is not an undefined check
      {0x60, 0x60, "undefined", false},   // every check traps
      {0x60, 0x20, "undefined", true},
      {undefined_checks, 0, "undefined", true},
      {0x10, 0, "leak", true},
      {0x13, 0, "leak", false}, // the address sanitizer checks leaks itself
      {0x18, 0, "leak", false},
      {0x0, 0, "leak", false},
      {~uint64_t{0}, 0, "no-such-sanitizer", false},
  };
  for (const auto& c : cases) {
    global_options.sanitize_set = c.set;
    global_options.sanitize_trap_set = c.trap;
    EXPECT_EQ(call("sanitize", {c.name}), c.on ? "" : null_result)
        << c.name << " with set " << std::hex << c.set << " trap " << c.trap;
  }
  // The address sanitizer is on again, so the null results below come from the number of words and
  // not from the set.
  global_options.sanitize_set = 0x3;
  EXPECT_EQ(call("sanitize", {}), null_result);
  EXPECT_EQ(call("sanitize", {"address", "address"}), null_result);
}

TEST_F(SpecFunctions, ReplaceAndRemoveOutfileTouchOnlyTheInputsEntries) {
  for (const char* name : {"a.c", "b.c", "c.c"})
    add_input_file(name, nullptr, false);
  // Three inputs and one extra output of a language hook, which is not touched.
  output_names = {"a.o", nullptr, "a.o", "a.o"};
  // The walk covers as many entries as there are inputs, three of the four here. It has to step
  // over the null at index 1, and it replaces both matches instead of stopping at the first.
  EXPECT_EQ(call("replace-outfile", {"a.o", "new.o"}), null_result);
  ASSERT_EQ(output_names.size(), 4u);
  EXPECT_STREQ(output_names[0], "new.o");
  EXPECT_EQ(output_names[1], nullptr);
  EXPECT_STREQ(output_names[2], "new.o");
  EXPECT_STREQ(output_names[3], "a.o");

  output_names[1] = "b.o";
  // Removal sets the matching entries to null and leaves the others at their index, which keeps
  // outputs lined up with their inputs.
  EXPECT_EQ(call("remove-outfile", {"new.o"}), null_result);
  EXPECT_EQ(output_names[0], nullptr);
  EXPECT_STREQ(output_names[1], "b.o");
  EXPECT_EQ(output_names[2], nullptr);
  EXPECT_STREQ(output_names[3], "a.o");

  EXPECT_INTERNAL(call("replace-outfile", {"a.o"}));
  EXPECT_INTERNAL(call("remove-outfile", {"a.o", "b.o"}));
}

TEST_F(SpecFunctions, VersionCompare) {
  // The words are an operator, one or two versions, the switch's prefix and the text to return.
  // "><" includes its lower bound and excludes its upper one: 10.5.2 lies within 10.5 to 10.6,
  // while 10.6 does not. "<>" is the opposite. An absent switch satisfies "<>", "!<", "<" and "!>"
  // but neither "><" nor ">=". Parts compare as numbers, so 10.10 is above 10.9.
  struct {
    const char* switch_text; // null: the switch is absent
    std::vector<const char*> words;
    bool holds;
  } const cases[] = {
      {"mversion=10.5.2", {"><", "10.5", "10.6", "mversion=", "R"}, true},
      {"mversion=10.6", {"><", "10.5", "10.6", "mversion=", "R"}, false},
      {"mversion=10.4", {"><", "10.5", "10.6", "mversion=", "R"}, false},
      {nullptr, {"><", "10.5", "10.6", "mversion=", "R"}, false},
      {"mversion=10.4", {"<>", "10.5", "10.6", "mversion=", "R"}, true},
      {"mversion=10.5.9", {"<>", "10.5", "10.6", "mversion=", "R"}, false},
      {"mversion=10.7", {"<>", "10.5", "10.6", "mversion=", "R"}, true},
      {nullptr, {"<>", "10.5", "10.6", "mversion=", "R"}, true},
      {"mversion=10.10", {">=", "10.9", "mversion=", "R"}, true},
      {"mversion=10.9", {">=", "10.9", "mversion=", "R"}, true},
      {"mversion=10.8", {">=", "10.9", "mversion=", "R"}, false},
      {nullptr, {">=", "10.9", "mversion=", "R"}, false},
      {nullptr, {"!<", "10.9", "mversion=", "R"}, true},
      {"mversion=10.8", {"!<", "10.9", "mversion=", "R"}, false},
      {"mversion=10.8", {"<", "10.9", "mversion=", "R"}, true},
      {nullptr, {"<", "10.9", "mversion=", "R"}, true},
      {"mversion=10.9", {"<", "10.9", "mversion=", "R"}, false},
      {nullptr, {"!>", "10.9", "mversion=", "R"}, true},
      {"mversion=11", {"!>", "10.9", "mversion=", "R"}, false},
      {"mversion=0.1", {"!>", "10.9", "mversion=", "R"}, true},
      // Characters after the first two are not looked at.
      {"mversion=11", {">=x", "10.9", "mversion=", "R"}, true},
  };
  for (const auto& c : cases) {
    // Leaves each case with its own switch or none; a switch kept from the previous case would
    // make the absent-switch cases meaningless.
    reset_command_tables();
    if (c.switch_text)
      add_switch(c.switch_text);
    EXPECT_EQ(call("version-compare", c.words), c.holds ? "R" : null_result)
        << c.words[0] << " " << c.words[1] << " with " << (c.switch_text ? c.switch_text : "none");
  }

  // The last live switch with the name wins.
  reset_command_tables();
  // The two switches give different answers: 9 fails ">= 10" and 10.6 passes, so the result shows
  // which one was used.
  add_switch("mversion=9");
  add_switch("mversion=10.6");
  EXPECT_EQ(call("version-compare", {">=", "10", "mversion=", "R"}), "R");
}

TEST_F(SpecFunctions, VersionCompareErrors) {
  // The version in the spec below is well formed, so the error must come from the switch's value,
  // which is checked by the same rules.
  add_switch("mversion=10.05");
  EXPECT_FATAL(call("version-compare", {">=", "10.5", "mversion=", "R"}),
               "invalid version number .10.05.");
  reset_command_tables();
  add_switch("mversion=10.5");
  // The texts cover leading zeros, an empty part in the middle, at the end and at the start, an
  // empty text, a letter and a sign.
  for (const char* bad : {"10.05", "1..2", "01", "1.", ".1", "", "1.a", "-1"})
    EXPECT_FATAL(call("version-compare", {">=", bad, "mversion=", "R"}), "invalid version number ")
        << bad;
  EXPECT_FATAL(call("version-compare", {">=", "10"}), "too few arguments to %:version-compare");
  // A count that does not fit the operator is reported as too many, also when it is short.
  EXPECT_FATAL(call("version-compare", {">=", "10", "mversion="}),
               "too many arguments to %:version-compare");
  EXPECT_FATAL(call("version-compare", {">=", "10", "11", "mversion=", "R"}),
               "too many arguments to %:version-compare");
  EXPECT_FATAL(call("version-compare", {"><", "10", "mversion=", "R"}),
               "too many arguments to %:version-compare");
  // Four words are the right count for an operator with one version, so it is the operator itself
  // that is rejected.
  EXPECT_FATAL(call("version-compare", {"==", "10", "mversion=", "R"}),
               "unknown operator .==. in %:version-compare");
  EXPECT_FATAL(call("version-compare", {"<=", "10", "mversion=", "R"}),
               "unknown operator .<=. in %:version-compare");
  // An empty operator counts as a broken invariant and ends with the internal error status, unlike
  // an unknown one.
  EXPECT_INTERNAL(call("version-compare", {"", "10", "mversion=", "R"}));
}

TEST_F(SpecFunctions, CompareVersionStrings) {
  struct {
    const char* a;
    const char* b;
    int sign;
  } const cases[] = {
      {"10.5", "10.5", 0}, {"10.5.2", "10.5", 1}, {"10.10", "10.9", 1},
      {"9", "10", -1},     {"0", "0.0", -1},      {"2.0.1", "2.1", -1},
  };
  for (const auto& c : cases) {
    int r = compare_version_strings(c.a, c.b);
    // Callers may rely on the sign alone, so the result is reduced to -1, 0 or 1 before comparing.
    // A text that is the beginning of another orders before it, as "0" does before "0.0".
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(SpecFunctions, IncludeReadsASpecsFileFoundInTheStartfileDirectories) {
  // In a specs file "*name:" opens a named spec and a blank line ends its text. No other test uses
  // this name, so finding it proves that the file was read.
  make_file("lib/extra.specs", "*kob_spec_test_extra:\nfrom-include\n\n");
  const std::string lib = directory + "/lib/";
  insert_prefix(&startfile_search_list, lib.c_str(), nullptr, 0, 0, 0);
  // The call itself contributes no text; its effect is the new named spec looked up next.
  EXPECT_EQ(call("include", {"extra.specs"}), null_result);
  const char* text = lookup_spec("kob_spec_test_extra");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "from-include");

  EXPECT_INTERNAL(call("include", {}));
}

TEST_F(SpecFunctions, FindFileAndPlugindir) {
  // With nothing to find, the name comes back unchanged instead of null, and the plug-in directory
  // falls back to the bare "plugin".
  EXPECT_EQ(call("find-file", {"crt-kob-test.o"}), "crt-kob-test.o");
  EXPECT_EQ(call("find-plugindir", {}), "-iplugindir=plugin");

  const std::string found = make_file("lib/crt-kob-test.o");
  // Creates the "plugin" directory by way of its parent; what the file holds does not matter.
  make_file("lib/plugin/readme");
  const std::string lib = directory + "/lib/";
  insert_prefix(&startfile_search_list, lib.c_str(), nullptr, 0, 0, 0);
  EXPECT_EQ(call("find-file", {"crt-kob-test.o"}), found);
  EXPECT_EQ(call("find-plugindir", {}), "-iplugindir=" + lib + "plugin");

  EXPECT_INTERNAL(call("find-file", {}));
  EXPECT_INTERNAL(call("find-file", {"a", "b"}));
  EXPECT_INTERNAL(call("find-plugindir", {"x"}));
}

TEST_F(SpecFunctions, FoundPathsAreQuotedForTheSpecLanguage) {
  const std::string found = make_file("odd dir%/crt-kob-test.o");
  const std::string lib = directory + "/odd dir%/";
  insert_prefix(&startfile_search_list, lib.c_str(), nullptr, 0, 0, 0);
  // The search uses the raw path and the result is quoted afterwards. The blank and the percent
  // sign get a backslash while letters and slashes stay, unlike getenv, which escapes each
  // character.
  EXPECT_EQ(call("find-file", {"crt-kob-test.o"}), directory + "/odd\\ dir\\%/crt-kob-test.o");
}

TEST_F(SpecFunctions, PrintAsmHeader) {
  // The header goes straight to standard output and not into the result, so it has to be captured.
  testing::internal::CaptureStdout();
  EXPECT_EQ(call("print-asm-header", {"ignored"}), null_result);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Assembler options\n=================\n\n"
            "Use \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n");
}

TEST_F(SpecFunctions, CompareDebugDumpOptWithTheUsersDumpName) {
  // The user has already named the dump file, so the function records that name and returns just
  // the seed option, with no dump option of its own.
  add_switch("fdump-final-insns=my.gkd");
  // Without -fcompare-debug nothing is asked of the user's own dump.
  EXPECT_EQ(call("compare-debug-dump-opt", {}), null_result);

  // Mode 1 is the first compilation and -1 the second; they record their dump names at index 0 and
  // index 1.
  compare_debug_mode = 1;
  const std::string first = call("compare-debug-dump-opt", {});
  ASSERT_STREQ(compare_dump_names[0], "my.gkd");
  // Copied because the second run empties the buffer.
  const std::string seed = compare_random_seed;
  ASSERT_EQ(seed.compare(0, 2, "0x"), 0) << seed;
  // The seed is wrapped in a condition that the interpreter evaluates later, so the function
  // itself need not look for a -frandom-seed switch.
  EXPECT_EQ(first, "%{!frandom-seed=*:-frandom-seed=" + seed + "} ");

  // The second run gets the same seed and consumes it.
  compare_debug_mode = -1;
  EXPECT_EQ(call("compare-debug-dump-opt", {}), first);
  EXPECT_STREQ(compare_dump_names[1], "my.gkd");
  EXPECT_STREQ(compare_random_seed, "");

  EXPECT_FATAL(call("compare-debug-dump-opt", {"x"}),
               "too many arguments to %:compare-debug-dump-opt");
}

TEST_F(SpecFunctions, CompareDebugDumpOptNamesTheDumpItself) {
  set_input("dir/x.c");
  compare_debug_mode = 1;
  // The value "." leaves the name to the driver: "dir/x.c" loses its directory, keeps its suffix
  // and becomes "x.c.gkd". The dump option is then part of the returned text.
  add_switch("fdump-final-insns=.");
  const std::string first = call("compare-debug-dump-opt", {});
  ASSERT_STREQ(compare_dump_names[0], "x.c.gkd");
  EXPECT_EQ(first, std::string("%{!frandom-seed=*:-frandom-seed=") + compare_random_seed +
                       "} -fdump-final-insns=x.c.gkd");

  // Without a dump option the first run names a temporary file.
  reset_command_tables();
  const std::string temp = call("compare-debug-dump-opt", {});
  ASSERT_NE(compare_dump_names[0], nullptr);
  const std::string name = compare_dump_names[0];
  EXPECT_EQ(name.substr(name.size() - 4), ".gkd");
  EXPECT_NE(temp.find("} -fdump-final-insns=" + name), std::string::npos) << temp;
  // The temporary file is named by the driver and not by this fixture, so it is removed here.
  unlink(name.c_str());

  compare_debug_mode = 0;
  EXPECT_EQ(call("compare-debug-dump-opt", {}), null_result);
}

TEST_F(SpecFunctions, CompareDebugSeedGivesWayToTheUsersSeed) {
  // Through the interpreter, as the compiler specs call it.
  auto words = [] {
    EXPECT_EQ(expand_spec("%:compare-debug-dump-opt()", nullptr), 0);
    std::string joined;
    for (const char* word : argument_buffer)
      joined += std::string(joined.empty() ? "" : " ") + word;
    return joined;
  };
  add_switch("fdump-final-insns=my.gkd");
  compare_debug_mode = 1;
  const std::string first = words();
  EXPECT_EQ(first, std::string("-frandom-seed=") + compare_random_seed);
  compare_debug_mode = -1;
  EXPECT_EQ(words(), first);

  // The condition now fails and drops the pending seed option. The dump name is the user's too, so
  // no word is left.
  add_switch("frandom-seed=42");
  compare_debug_mode = 1;
  EXPECT_EQ(words(), "");
}

TEST_F(SpecFunctions, CompareDebugSelfOpt) {
  compare_debug_options = "-O2 -g";
  compare_debug_mode = 1;
  EXPECT_EQ(call("compare-debug-self-opt", {}), null_result);
  compare_debug_mode = -1;
  // The text first deletes the output, dependency and dump switches with "%<", so that the second
  // compilation does not act on the first one's. The marker for the second run is added unless it
  // is present, and the user's options follow unquoted, so "-O2 -g" remains two words.
  EXPECT_EQ(call("compare-debug-self-opt", {}),
            "%<o %<MD %<MMD %<MF* %<MG %<MP %<MQ* %<MT* %<fdump-final-insns=* -w -S -o %j "
            "%{!fcompare-debug-second:-fcompare-debug-second} -O2 -g");
  EXPECT_FATAL(call("compare-debug-self-opt", {"x"}),
               "too many arguments to %:compare-debug-self-opt");
}

TEST_F(SpecFunctions, PassThroughLibs) {
  // Words starting with "-l" and words ending in ".a" are passed on. A lone "-l" is joined with
  // the next word, so "-l", "c" gives "-lc", and it is dropped when nothing follows. "bar.o",
  // "x.ab" and "-L/usr/lib" match neither rule. The result opens with a blank and has one after
  // each option, so an empty list still gives " ".
  struct {
    std::vector<const char*> words;
    const char* expected;
  } const cases[] = {
      {{"-lm", "-l", "c", "foo.a", "bar.o", "a"},
       " -plugin-opt=-pass-through=-lm -plugin-opt=-pass-through=-lc "
       "-plugin-opt=-pass-through=foo.a "},
      {{}, " "},
      {{"-lm", "-l"}, " -plugin-opt=-pass-through=-lm "},
      {{".a", "x.ab", "-L/usr/lib"}, " -plugin-opt=-pass-through=.a "},
      // Names from the command line stay one word and are never read as escapes.
      {{"-lmy lib", "dir%x/lib.a"},
       " -plugin-opt=-pass-through=-lmy\\ lib -plugin-opt=-pass-through=dir\\%x/lib.a "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(call("pass-through-libs", c.words), c.expected) << c.words.size() << " words";
}

TEST_F(SpecFunctions, Dumps) {
  // The base is a stem plus the extension. In mode -1 ".gk" goes between them, so that the second
  // compilation's dumps get other names: "x.c" becomes "x.gk.c", and "name.c" with extension ".c"
  // becomes "name.gk.c". An empty base counts as unset, as the last case shows.
  struct {
    const char* dir;
    const char* base;
    const char* base_ext;
    const char* aux;
    int mode;
    std::vector<const char*> words;
    const char* expected;
  } const cases[] = {
      {nullptr, nullptr, nullptr, nullptr, 0, {}, " -dumpbase x.c -dumpbase-ext .c"},
      {"out/", nullptr, nullptr, nullptr, 0, {}, " -dumpdir out/ -dumpbase x.c -dumpbase-ext .c"},
      {nullptr, nullptr, nullptr, nullptr, -1, {}, " -dumpbase x.gk.c -dumpbase-ext .c"},
      // The argument is the extension when none is set; the base takes it in place of .c.
      {nullptr, nullptr, nullptr, nullptr, 0, {".i"}, " -dumpbase x.i -dumpbase-ext .i"},
      {nullptr, nullptr, ".c", nullptr, 0, {".i"}, " -dumpbase x.c -dumpbase-ext .c"},
      // -dumpbase without -dumpbase-ext: no extension.
      {nullptr, "name", nullptr, "name", 0, {".i"}, " -dumpbase name"},
      {nullptr, "name.c", ".c", "name", 0, {}, " -dumpbase name.c -dumpbase-ext .c"},
      {nullptr, "name.c", ".c", "name", -1, {}, " -dumpbase name.gk.c -dumpbase-ext .c"},
      // An auxiliary base (from -o) replaces the input's name.
      {nullptr, nullptr, nullptr, "out", 0, {}, " -dumpbase out.c -dumpbase-ext .c"},
      {nullptr, nullptr, nullptr, "out", -1, {}, " -dumpbase out.gk.c -dumpbase-ext .c"},
      // Texts are quoted as spec arguments.
      {"my dir/",
       "",
       nullptr,
       nullptr,
       0,
       {},
       " -dumpdir my\\ dir/ -dumpbase x.c -dumpbase-ext .c"},
  };
  // The directory part does not reach the dump base; "src/x.c" supplies just "x" and ".c".
  set_input("src/x.c");
  for (const auto& c : cases) {
    // All the globals that the cases vary are assigned each time, null included, so no case
    // inherits a value from the one before.
    dump_dir = c.dir;
    dump_base = c.base;
    dump_base_ext = c.base_ext;
    aux_base = c.aux;
    aux_base_length = c.aux ? strlen(c.aux) : 0;
    compare_debug_mode = c.mode;
    EXPECT_EQ(call("dumps", c.words), c.expected)
        << "dir " << (c.dir ? c.dir : "-") << " base " << (c.base ? c.base : "-") << " ext "
        << (c.base_ext ? c.base_ext : "-") << " aux " << (c.aux ? c.aux : "-") << " mode "
        << c.mode;
  }

  // An input without a suffix and an empty extension argument.
  dump_dir = dump_base = dump_base_ext = aux_base = nullptr;
  aux_base_length = 0;
  compare_debug_mode = 0;
  // The name has no full stop, so there is no extension, and -dumpbase-ext is left out instead of
  // being given an empty value.
  set_input("README");
  EXPECT_EQ(call("dumps", {}), " -dumpbase README");

  EXPECT_FATAL(call("dumps", {".i", ".s"}), "too many arguments for %:dumps");
}

TEST_F(SpecFunctions, IntegerComparisons) {
  // Numbers may have a leading blank or sign, and characters after the digits are ignored: "-1"
  // against "-2abc" compares -1 with -2 and holds. Equal numbers do not satisfy the test. For "gt"
  // a single word is simply false.
  struct {
    const char* function;
    std::vector<const char*> words;
    bool holds;
  } const cases[] = {
      {"gt", {"3", "2"}, true},
      {"gt", {"2", "3"}, false},
      {"gt", {"2", "2"}, false},
      {"gt", {"x", "y", " 10", "+9"}, true}, // only the last two count
      {"gt", {"-1", "-2abc"}, true},
      {"gt", {"1"}, false},
      {"debug-level-gt", {"1"}, true}, // debug_level 2 below
      {"debug-level-gt", {"2"}, false},
      {"dwarf-version-gt", {"4"}, true}, // 5 unless set
      {"dwarf-version-gt", {"5"}, false},
  };
  global_options.debug_level = 2;
  for (const auto& c : cases)
    EXPECT_EQ(call(c.function, c.words), c.holds ? "" : null_result)
        << c.function << " " << c.words[0];

  // Set after the loop because the cases above depend on the default of 5.
  global_options.debug_dwarf_value = 3;
  EXPECT_EQ(call("dwarf-version-gt", {"2"}), "");
  EXPECT_EQ(call("dwarf-version-gt", {"3"}), null_result);

  EXPECT_INTERNAL(call("gt", {}));
  // A word without digits is a broken invariant, not zero. In the level tests below a wrong count
  // is an ordinary fatal error, while a malformed number is again internal.
  EXPECT_INTERNAL(call("gt", {"x", "2"}));
  EXPECT_INTERNAL(call("gt", {"2", ""}));
  EXPECT_FATAL(call("debug-level-gt", {}), "wrong number of arguments to %:debug-level-gt");
  EXPECT_FATAL(call("debug-level-gt", {"1", "2"}), "wrong number of arguments to %:debug-level-gt");
  EXPECT_INTERNAL(call("debug-level-gt", {"one"}));
  EXPECT_FATAL(call("dwarf-version-gt", {}), "wrong number of arguments to %:dwarf-version-gt");
  EXPECT_INTERNAL(call("dwarf-version-gt", {"v4"}));
}

TEST_F(SpecFunctions, FortranPreincludeFile) {
  const std::string given = make_file("given/omp_lib.h");
  const std::string given_dir = directory + "/given/";
  // The words are the option's prefix, the file to find and a directory to fall back on. The
  // result is the prefix joined to the full name, or null if the file is nowhere.
  EXPECT_EQ(call("fortran-preinclude-file", {"-fpre-include=", "omp_lib.h", given_dir.c_str()}),
            "-fpre-include=" + given);
  EXPECT_EQ(call("fortran-preinclude-file", {"-fpre-include=", "nosuch.h", given_dir.c_str()}),
            null_result);

  // The include directories come first.
  const std::string early = make_file("inc/omp_lib.h");
  const std::string inc = directory + "/inc/";
  // Both directories now hold omp_lib.h, so the result tells which one is searched first.
  insert_prefix(&include_search_list, inc.c_str(), nullptr, 0, 0, 0);
  EXPECT_EQ(call("fortran-preinclude-file", {"-fpre-include=", "omp_lib.h", given_dir.c_str()}),
            "-fpre-include=" + early);

  // The system directory under the system root.
  const std::string in_root = make_file("root/usr/include/finclude/sys_omp.h");
  const std::string root = directory + "/root/";
  // Borrows the string's buffer, so root must stay unchanged until sysroot is cleared below.
  sysroot = root.c_str();
  EXPECT_EQ(call("fortran-preinclude-file", {"-fpre-include=", "sys_omp.h", "/nonexistent/"}),
            "-fpre-include=" + in_root);
  sysroot = nullptr;

  // The include directory still holds omp_lib.h, so null here is due to the missing third word.
  EXPECT_EQ(call("fortran-preinclude-file", {"-fpre-include=", "omp_lib.h"}), null_result);
}

TEST_F(SpecFunctions, Join) {
  EXPECT_EQ(call("join", {"a", "b", "c"}), "abc");
  EXPECT_EQ(call("join", {"one"}), "one");
  // No words give the empty text and not null, unlike many of the other functions.
  EXPECT_EQ(call("join", {}), "");
  // Words are joined without a separator and quoted, so a blank inside one does not split the
  // result.
  EXPECT_EQ(call("join", {"a b", "%c"}), "a\\ b\\%c");
}

TEST_F(SpecFunctions, LocalCpuDetect) {
  EXPECT_EQ(call("local_cpu_detect", {}), null_result);
  EXPECT_EQ(call("local_cpu_detect", {"bogus"}), null_result);

  // A platform entry that names a text in this process, as the kernel's does.
  static const char platform[] = "power9";
  const std::string image = directory + "/auxv";
  // An image of pairs, each an entry type and its value: the platform entry with the address of
  // the text, then a pair of zeros that ends the list. The driver follows that address in its own
  // process, so the text must still exist when the row is called.
  const uint64_t words[] = {15, reinterpret_cast<uintptr_t>(platform), 0, 0};
  FILE* f = fopen(image.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(words, sizeof words, 1, f);
  fclose(f);
  set_auxv_path_for_testing(image.c_str());
  EXPECT_EQ(call("local_cpu_detect", {"cpu"}), "-mcpu=power9 ");
  EXPECT_EQ(call("local_cpu_detect", {"tune"}), "-mtune=power9 ");
  // SetUp does not restore this path, and the image's name and file are about to go away, so the
  // test has to put the default back itself.
  set_auxv_path_for_testing(nullptr);
}

} // namespace
