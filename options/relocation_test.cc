/*
 * Checks the prefix rewriting in options/relocation.h: key expansion, prefix matching, dir/../
 * folding and the stored copy of a new prefix. Most checks go through a small wrapper that turns
 * the malloc result of translate_prefix_path into a std::string. The prefix and the environment
 * variables are process-wide, so the fixture sets a known start before each test and restores it
 * afterwards. A test that calls set_std_prefix also frees the copy that call stored.
 */
#include "options/relocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "libutil/strings.h"

namespace {

// The result is a malloc block owned by the caller, so it is copied and freed here and the checks
// can compare plain strings.
std::string translate(const char* path, const char* key) {
  char* result = options::translate_prefix_path(path, key);
  std::string text = result;
  free(result);
  return text;
}

// Restores the process-wide prefix and the environment a test changes.
class relocation_test : public ::testing::Test {
protected:
  void SetUp() override {
    saved_prefix_ = options::standard_prefix;
    // A literal stands in as the prefix, so this value must not be passed to free.
    options::standard_prefix = "/usr";
    unsetenv("ANVIL_ROOT");
  }
  void TearDown() override {
    // Only the pointer is put back; nothing is freed here and the old value is not read, so a test
    // may leave a freed prefix behind.
    options::standard_prefix = saved_prefix_;
    unsetenv("ANVIL_ROOT");
    unsetenv("KOB_TEST_DIR");
  }
  const char* saved_prefix_ = nullptr;
};

TEST_F(relocation_test, KeyedPrefixFollowsEnvironmentOrStandardPrefix) {
  // With ANVIL_ROOT unset, "@ANVIL/lib/x" falls back to standard_prefix, "/usr", and the path
  // comes out unchanged.
  EXPECT_EQ(translate("/usr/lib/x", "ANVIL"), "/usr/lib/x");
  setenv("ANVIL_ROOT", "/opt/anvil", 1);
  EXPECT_EQ(translate("/usr/lib/x", "ANVIL"), "/opt/anvil/lib/x");
  EXPECT_EQ(translate("/usr", "ANVIL"), "/opt/anvil");
  // Only whole directory components match the prefix.
  EXPECT_EQ(translate("/usrlocal/bin", "ANVIL"), "/usrlocal/bin");
  // Without a key the path is only copied.
  EXPECT_EQ(translate("/usr/lib/x", nullptr), "/usr/lib/x");
  // An empty value is used as it is.
  setenv("ANVIL_ROOT", "", 1);
  EXPECT_EQ(translate("/usr/lib/x", "ANVIL"), "/lib/x");
}

TEST_F(relocation_test, DollarKeyNamesTheVariableItself) {
  setenv("KOB_TEST_DIR", "/home/k", 1);
  EXPECT_EQ(translate("/usr/share", "$KOB_TEST_DIR"), "/home/k/share");
  unsetenv("KOB_TEST_DIR");
  // An unset "$" variable falls back to configured_prefix, not to standard_prefix as an "@" key
  // does; both are "/usr" here.
  EXPECT_EQ(translate("/usr/share", "$KOB_TEST_DIR"), "/usr/share");
}

TEST_F(relocation_test, ExpansionRepeatsForMarkedValues) {
  setenv("ANVIL_ROOT", "$KOB_TEST_DIR/sub", 1);
  setenv("KOB_TEST_DIR", "/base", 1);
  // Expansion runs in rounds: "@ANVIL/lib" becomes "$KOB_TEST_DIR/sub/lib", then "/base/sub/lib",
  // which has no leading mark and ends the loop. The argument must be a heap block because each
  // round frees the text it replaces.
  char* name = options::expand_prefix_key(strdup("@ANVIL/lib"));
  EXPECT_STREQ(name, "/base/sub/lib");
  free(name);
  name = options::expand_prefix_key(strdup("plain/@x"));
  EXPECT_STREQ(name, "plain/@x");
  free(name);
}

TEST_F(relocation_test, FoldsDotDotOnlyWhereTheDirectoryIsMissing) {
  char dir_template[] = "/tmp/kob_relocation_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::string existing = std::string(dir_template) + "/bin/../lib";
  ASSERT_EQ(mkdir((std::string(dir_template) + "/bin").c_str(), 0700), 0);

  // The null key leaves folding as the only change. In "/kob-missing/a/b/../../c" the first fold
  // gives "/kob-missing/a/../c" and the scan resumes at the moved "..", so the second one folds
  // too. These rows need /kob-missing to be absent from the machine.
  struct {
    std::string path, expected;
  } cases[] = {
      {"/kob-missing/x/bin/../lib", "/kob-missing/x/lib"},
      {"/kob-missing/a/b/../../c", "/kob-missing/c"},
      {"/kob-missing/x/bin//..//lib", "/kob-missing/x/lib"},
      {"/kob-missing/a/bin/..//lib", "/kob-missing/a/lib"},
      {"/../x", "/../x"},
      {"./../x", "./../x"},
      {"/kob-missing/./../b", "/b"},
      {"/kob-missing/x/bin/.hidden", "/kob-missing/x/bin/.hidden"},
      {existing, existing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(translate(c.path.c_str(), nullptr), c.expected) << c.path;

  // rmdir removes only empty directories, so the inner one has to go first.
  rmdir((std::string(dir_template) + "/bin").c_str());
  rmdir(dir_template);
}

TEST_F(relocation_test, MovedInstallationRelocatesConfiguredPrefixes) {
  // The driver ran as /opt/x/bin/olm++ though it was configured for /usr/bin/.
  char* moved = relative_prefix_keep_links("/opt/x/bin/olm++", "/usr/bin/", "/usr/");
  ASSERT_NE(moved, nullptr);
  options::set_std_prefix(moved, strlen(moved));
  // set_std_prefix made its own copy, so this block can go while the prefix stays in use.
  free(moved);
  EXPECT_EQ(translate(options::standard_prefix, "ANVIL") + "|" +
                translate((std::string(options::standard_prefix) + "/lib/kob/").c_str(), "ANVIL"),
            "/opt/x/|/opt/x/lib/kob/");

  // Not moved: nothing to relocate and the paths stay as configured.
  // set_std_prefix keeps its copy for the life of the process; a test releases it.
  free(const_cast<char*>(options::standard_prefix));
  // The old copy was just freed, and translate reads standard_prefix, so a valid value must be in
  // place before the next call.
  options::standard_prefix = "/usr";
  char* same = relative_prefix_keep_links("/usr/bin/olm++", "/usr/bin/", "/usr/");
  EXPECT_EQ(same, nullptr);
  free(same);
  EXPECT_EQ(translate("/usr/lib/kob/", "ANVIL"), "/usr/lib/kob/");
}

TEST_F(relocation_test, SetStdPrefixCopiesOnlyTheGivenLength) {
  options::set_std_prefix("/opt/abcdef", 6);
  EXPECT_STREQ(options::standard_prefix, "/opt/a");
  EXPECT_EQ(translate("/opt/a/lib", "ANVIL"), "/opt/a/lib");
  // The character after the six matched ones is "b", neither a slash nor the end, so the path is
  // outside the prefix and is only copied.
  EXPECT_EQ(translate("/opt/ab/lib", "ANVIL"), "/opt/ab/lib");
  free(const_cast<char*>(options::standard_prefix));
}

} // namespace
