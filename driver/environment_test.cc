/*
 * Runs the environment manager and the driver's start-up exports against the real process
 * environment and checks what a plain getenv then sees. The exports take their input from
 * process-wide driver globals, so a test fills a global, calls the export and reads the variable.
 * The fixture unsets the listed variables, turns on saving, and afterwards undoes the saved writes
 * and resets globals that the tests change. Writes made directly with setenv are not known to the
 * manager, so restore cannot undo them.
 */
#include "driver/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diagnostics/context.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_state.h"
#include "options/option_table.h"

namespace {

using driver::env_manager;

// A test that exports a further variable needs its name here, or a value inherited from the
// calling shell could show through.
const char* const touched[] = {"KOB_ENV_A",    "KOB_ENV_B",           "COLLECT_AS_OPTIONS",
                               "COLLECT_KOB",  "COLLECT_LTO_WRAPPER", "OFFLOAD_TARGET_NAMES",
                               "LIBRARY_PATH", "COMPILER_PATH"};

// Reads with std::getenv rather than through the manager, so the check does not depend on the code
// under test. The marker keeps a missing variable apart from an empty one, which gives "".
std::string value_of(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "(unset)";
}

// Every test writes through a manager that can restore, so TearDown puts the process
// environment back as it found it.
class environment_test : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : touched)
      unsetenv(name);
    env_manager::setup(true, false);
  }
  void TearDown() override {
    // A test may have left saving off or tracing on, and restore without saving is an internal
    // error, so the mode is set again first.
    env_manager::setup(true, false);
    env_manager::restore();
    env_manager::setup(false, false);
    driver::global_options.verbose_flag = 0;
    driver::collected_assembler_options.clear();
    driver::stop_before_link = false;
    // The lists are process-wide; without this the next test would also search the directory
    // removed below.
    driver::clear_prefix_list(&driver::program_search_list);
    driver::clear_prefix_list(&driver::startfile_search_list);
    // The quotes keep the blanks in the name from splitting it into several arguments of rm.
    if (!temp_dir_.empty())
      EXPECT_EQ(std::system(("rm -rf '" + temp_dir_ + "'").c_str()), 0);
  }
  // A fresh directory whose name holds a blank, to see quoting.
  std::string make_temp_dir() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kob env XXXXXX";
    temp_dir_ = mkdtemp(pattern);
    return temp_dir_;
  }
  std::string temp_dir_;
};

TEST_F(environment_test, set_and_restore) {
  struct {
    const char* name;
    const char* initial_a; // null: unset
    // String literals live as long as the process, which xput requires of its text.
    std::vector<const char*> writes;
    const char* after_writes_a;
    const char* after_writes_b;
  } cases[] = {
      {"new variable", nullptr, {"KOB_ENV_A=1"}, "1", "(unset)"},
      {"replaced twice", "old", {"KOB_ENV_A=1", "KOB_ENV_A=2"}, "2", "(unset)"},
      {"empty value", "old", {"KOB_ENV_A="}, "", "(unset)"},
      {"two variables", "old", {"KOB_ENV_B=b", "KOB_ENV_A=a", "KOB_ENV_B=c"}, "a", "c"},
      {"value with '='", nullptr, {"KOB_ENV_A=x=y"}, "x=y", "(unset)"},
  };
  for (const auto& c : cases) {
    // Set directly, so that this value is the state restore has to return to and not a recorded
    // write.
    if (c.initial_a)
      setenv("KOB_ENV_A", c.initial_a, 1);
    else
      unsetenv("KOB_ENV_A");
    unsetenv("KOB_ENV_B");
    for (const char* text : c.writes)
      env_manager::xput(text);
    EXPECT_EQ(value_of("KOB_ENV_A"), c.after_writes_a) << c.name;
    EXPECT_EQ(value_of("KOB_ENV_B"), c.after_writes_b) << c.name;
    const char* through_manager = env_manager::getenv("KOB_ENV_A");
    EXPECT_EQ(std::string(through_manager ? through_manager : "(unset)"), c.after_writes_a);
    // In the row "replaced twice" the saved values are "old" and then "1". Undoing the newest
    // first sets "1" and then "old"; the opposite order would end at "1".
    env_manager::restore();
    EXPECT_EQ(value_of("KOB_ENV_A"), c.initial_a ? c.initial_a : "(unset)") << c.name;
    EXPECT_EQ(value_of("KOB_ENV_B"), "(unset)") << c.name;
  }
}

// The statements inside EXPECT_DEATH run in a child process, so the diagnostics set up there and
// the abort do not reach the later tests.
TEST_F(environment_test, writes_without_restore_are_kept) {
  env_manager::setup(false, false);
  env_manager::xput("KOB_ENV_A=kept");
  EXPECT_EQ(value_of("KOB_ENV_A"), "kept");
  // A broken invariant is an internal error naming the operation.
  EXPECT_DEATH(
      {
        diagnostics::global_context->initialize(static_cast<int>(option_count));
        env_manager::restore();
      },
      "restore");
  // With saving on, the only thing wrong with the next write is its text, which has no '='.
  env_manager::setup(true, false);
  EXPECT_DEATH(
      {
        diagnostics::global_context->initialize(static_cast<int>(option_count));
        env_manager::xput("KOB_ENV_A");
      },
      "xput");
  // The value was written while saving was off, so the restore in TearDown knows nothing of it.
  unsetenv("KOB_ENV_A");
}

TEST_F(environment_test, tracing) {
  env_manager::setup(true, true);
  // Bypasses the manager, so it adds no trace line and "old" becomes the value that the first xput
  // saves.
  setenv("KOB_ENV_A", "old", 1);
  ::testing::internal::CaptureStderr();
  env_manager::getenv("KOB_ENV_A");
  env_manager::xput("KOB_ENV_A=new");
  env_manager::xput("KOB_ENV_B=b");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "env_manager::getenv (KOB_ENV_A) -> old\n"
                                                      "env_manager::xput (KOB_ENV_A=new)\n"
                                                      "saving old value: old\n"
                                                      "env_manager::xput (KOB_ENV_B=b)\n"
                                                      "saving old value: (null)\n");
  ::testing::internal::CaptureStdout();
  // The restore lines are expected on standard output, unlike those of reads and writes, hence the
  // second capture. KOB_ENV_B was written last and so comes back first.
  env_manager::restore();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "restoring saved key: KOB_ENV_B value: (null)\n"
            "restoring saved key: KOB_ENV_A value: old\n");
  EXPECT_EQ(value_of("KOB_ENV_A"), "old");
  unsetenv("KOB_ENV_A");
}

// -v lists every exported variable on standard error.
TEST_F(environment_test, verbose_lists_exports) {
  driver::global_options.verbose_flag = 1;
  ::testing::internal::CaptureStderr();
  driver::export_driver_path("/opt/bin/olm++");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "COLLECT_KOB=/opt/bin/olm++\n");
  EXPECT_EQ(value_of("COLLECT_KOB"), "/opt/bin/olm++");
}

// Each option becomes one single-quoted shell word, with a blank between words. An inner quote
// closes the word, adds an escaped quote and opens it again, and an empty option still yields ''
// so that it is not lost.
TEST_F(environment_test, assembler_options) {
  struct {
    std::vector<std::string> options;
    const char* expected;
  } cases[] = {
      {{}, "(unset)"},
      {{"-a"}, "'-a'"},
      {{"-a", "-b=1"}, "'-a' '-b=1'"},
      // A quote inside an option is escaped, so it cannot end the word early.
      {{"-x'y", ""}, "'-x'\\''y' ''"},
      {{"-a' '-evil"}, "'-a'\\'' '\\''-evil'"},
  };
  for (const auto& c : cases) {
    // A row without options exports nothing, so a value left by an earlier row would be mistaken
    // for its result.
    unsetenv("COLLECT_AS_OPTIONS");
    driver::collected_assembler_options = c.options;
    driver::export_assembler_options();
    EXPECT_EQ(value_of("COLLECT_AS_OPTIONS"), c.expected);
  }
}

TEST_F(environment_test, offload_targets) {
  struct {
    const char* list; // null: no -foffload=
    const char* expected;
  } cases[] = {
      {nullptr, "(unset)"},
      {"", "(unset)"}, // -foffload=disable
      {"nvptx-none:amdgcn-amdhsa", "nvptx-none:amdgcn-amdhsa"},
  };
  for (const auto& c : cases) {
    unsetenv("OFFLOAD_TARGET_NAMES");
    // The export gets a heap copy, and the global must be null afterwards even when the list was
    // empty and nothing was exported.
    driver::offload_target_list = c.list ? strdup(c.list) : nullptr;
    driver::export_offload_targets();
    EXPECT_EQ(value_of("OFFLOAD_TARGET_NAMES"), c.expected);
    EXPECT_EQ(driver::offload_target_list, nullptr);
  }
}

TEST_F(environment_test, lto_wrapper) {
  // TearDown does not reset this spec, so the test puts it back itself at the end.
  const char* saved_spec = driver::lto_wrapper_spec;
  // Not installed: nothing set, nothing exported.
  driver::export_lto_wrapper();
  EXPECT_EQ(value_of("COLLECT_LTO_WRAPPER"), "(unset)");
  EXPECT_STREQ(driver::lto_wrapper_spec, "");

  const std::string dir = make_temp_dir();
  const std::string program = dir + "/ltowrap";
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before the search looks for it.
  std::ofstream(program) << "#!/bin/sh\n";
  chmod(program.c_str(), 0755);
  driver::insert_prefix(&driver::program_search_list, (dir + "/").c_str(), nullptr, 1, 0, 0);

  // Compiling only: no link, so no wrapper.
  driver::stop_before_link = true;
  driver::export_lto_wrapper();
  EXPECT_EQ(value_of("COLLECT_LTO_WRAPPER"), "(unset)");

  driver::stop_before_link = false;
  driver::export_lto_wrapper();
  std::string quoted;
  for (char c : program)
    quoted += c == ' ' ? std::string("\\ ") : std::string(1, c);
  EXPECT_EQ(value_of("COLLECT_LTO_WRAPPER"), quoted);
  EXPECT_EQ(std::string(driver::lto_wrapper_spec), quoted);
  driver::set_static_spec(&driver::lto_wrapper_spec, saved_spec, false);
}

TEST_F(environment_test, search_lists) {
  const std::string dir = make_temp_dir();
  const std::string present = dir + "/present/";
  mkdir(present.c_str(), 0755);
  const std::string absent = dir + "/absent/";
  // The target and version subdirectories that the walk also offers exist for one prefix.
  const std::string versioned = dir + "/versioned/";
  // Creating this directory with mkdir -p also creates its parent, so both the plain prefix and
  // its subdirectory exist and both are expected, the subdirectory first.
  const std::string versioned_dir = versioned + driver::target_version_suffix;
  EXPECT_EQ(std::system(("mkdir -p '" + versioned_dir + "'").c_str()), 0);
  for (driver::path_prefix_list* list :
       {&driver::program_search_list, &driver::startfile_search_list})
    for (const std::string* prefix : {&present, &absent, &versioned, &present})
      driver::insert_prefix(list, prefix->c_str(), nullptr, 1, 0, 0);
  driver::export_search_list(&driver::program_search_list, "COMPILER_PATH", true);
  driver::export_search_list(&driver::startfile_search_list, "LIBRARY_PATH", true);
  // The children search only directories that exist, and a repeat finds nothing new.
  const std::vector<std::string> expected{present, versioned_dir, versioned};
  // Splits at each colon and keeps empty parts: "a::b" gives "a", "" and "b", so a stray colon in
  // the exported list makes the comparison fail.
  auto elements = [](const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
      parts.push_back(text.substr(from, colon - from));
    parts.push_back(text.substr(from));
    return parts;
  };
  EXPECT_EQ(elements(value_of("COMPILER_PATH")), expected);
  EXPECT_EQ(elements(value_of("LIBRARY_PATH")), expected);
}

} // namespace
