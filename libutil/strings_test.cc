// Tests of the string, path and file-name services. Whatever depends on process-wide state
// that cannot be put back (the working-directory cache, a lowered hard stack limit, the
// current directory) runs in a child process through gtest's death-test machinery.
#include "libutil/strings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A fresh directory under TMPDIR (or /tmp), removed with everything in it afterwards.
class temp_dir {
public:
  temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/strings-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
  }
  ~temp_dir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& text, mode_t mode = 0644) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  chmod(path.c_str(), mode);
}

// Takes a malloc'd result (or null) and frees it.
std::string take(char* s) {
  std::string text = s != nullptr ? s : "<null>";
  std::free(s);
  return text;
}

TEST(ConcatTest, JoinsListsEndedByNull) {
  // A lone null is an empty list, which the sentinel check cannot tell from a missing end.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wsentinel"
  EXPECT_EQ(take(concat_strings(nullptr)), "");
  EXPECT_EQ(concat_length(nullptr), 0u);
#pragma clang diagnostic pop
  EXPECT_EQ(take(concat_strings("a", "", "bc", nullptr)), "abc");
  EXPECT_EQ(concat_length("ab", "", "cde", nullptr), 5u);

  char destination[8];
  std::memset(destination, 'x', sizeof destination);
  EXPECT_EQ(concat_copy(destination, "ab", "c", nullptr), destination);
  EXPECT_STREQ(destination, "abc");

  char buffer[8];
  concat_buffer = buffer;
  EXPECT_EQ(concat_into_buffer("x", "yz", nullptr), buffer);
  EXPECT_STREQ(buffer, "xyz");
  concat_buffer = nullptr;
}

TEST(ConcatTest, ReplacingMayReuseTheOldString) {
  char* s = concat_replacing(nullptr, "ab", nullptr);
  // The old string is one of the pieces: it must still be readable while copying.
  s = concat_replacing(s, s, "-", s, nullptr);
  EXPECT_EQ(take(s), "ab-ab");
}

TEST(PathTest, Basenames) {
  struct {
    const char* path;
    const char* base;
    const char* base_any;
  } cases[] = {
      {"prog", "prog", "prog"},
      {"/usr/bin/prog", "prog", "prog"},
      {"dir/", "", ""},
      {"/", "", ""},
      {"", "", ""},
      {"a\\b/c\\d", "c\\d", "d"},
      {"c:prog", "c:prog", "prog"},
      {"C:\\dir\\prog", "C:\\dir\\prog", "prog"},
      {"1:x", "1:x", "1:x"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(path_basename(c.path), c.base) << c.path;
    EXPECT_STREQ(path_basename_any_separator(c.path), c.base_any) << c.path;
  }
  char writable[] = "a/b";
  EXPECT_EQ(path_basename(writable), writable + 2);
}

TEST(PathTest, FilenameCompareIsByteWise) {
  EXPECT_EQ(filename_compare("a/b", "a/b"), 0);
  EXPECT_NE(filename_compare("A", "a"), 0);
  EXPECT_LT(filename_compare("a", "\xe9"), 0); // bytes compare as unsigned
  EXPECT_EQ(filename_ncompare("abcX", "abcY", 3), 0);
  EXPECT_NE(filename_ncompare("abcX", "abcY", 4), 0);
}

TEST(PathTest, SplitPathComponentsKeepsSeparatorRuns) {
  int count = -1;
  char** parts = split_path_components("/usr//bin/prog", &count);
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(parts[0], "/");
  EXPECT_STREQ(parts[1], "usr//");
  EXPECT_STREQ(parts[2], "bin/");
  EXPECT_STREQ(parts[3], "prog");
  EXPECT_EQ(parts[4], nullptr);
  free_path_components(parts);

  parts = split_path_components("rel/", &count);
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(parts[0], "rel/");
  free_path_components(parts);

  EXPECT_EQ(split_path_components("", &count), nullptr);
  free_path_components(nullptr);
}

TEST(PathTest, RealPathAndCanonicalEquality) {
  temp_dir dir;
  write_file(dir / "file", "");
  ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);
  std::string real_file = take(resolve_real_path((dir / "file").c_str()));
  EXPECT_EQ(take(resolve_real_path((dir / "link").c_str())), real_file);
  EXPECT_EQ(take(resolve_real_path((dir / "./file").c_str())), real_file);
  // Unresolvable names come back as given.
  EXPECT_EQ(take(resolve_real_path("no/such/file")), "no/such/file");

  // "x" does not exist, so that spelling stays unresolved and differs.
  EXPECT_EQ(canonical_filename_equal((dir / "link").c_str(), (dir / "x/../file").c_str()), 0);
  EXPECT_NE(canonical_filename_equal((dir / "link").c_str(), (dir / "file").c_str()), 0);
  EXPECT_NE(canonical_filename_equal("no/such", "no/such"), 0);
  EXPECT_EQ(canonical_filename_equal("no/such", "no/such/"), 0);
}

TEST(RelativePrefixTest, RewritesTheTargetAgainstTheProgramDirectory) {
  struct {
    const char* program;
    const char* binary_prefix;
    const char* target_prefix;
    const char* expected;
  } cases[] = {
      {"/opt/x/bin/prog", "/usr/bin/", "/usr/lib/", "/opt/x/bin/../lib/"},
      {"/opt/x/bin/prog", "/usr/bin/", "/usr/lib/kob/16/", "/opt/x/bin/../lib/kob/16/"},
      {"/opt/x/bin/prog", "/usr/local/bin/", "/usr/lib/", "/opt/x/bin/../../lib/"},
      {"/opt/x/bin/prog", "/usr/bin/", "/usr/bin/", "/opt/x/bin/"},
      // Installed where it was configured: nothing to rewrite.
      {"/usr/bin/prog", "/usr/bin/", "/usr/lib/", nullptr},
      // Nothing shared between the two prefixes.
      {"/opt/x/bin/prog", "/usr/bin/", "lib/", nullptr},
      {nullptr, "/usr/bin/", "/usr/lib/", nullptr},
      {"/opt/x/bin/prog", nullptr, "/usr/lib/", nullptr},
      {"/opt/x/bin/prog", "/usr/bin/", nullptr, nullptr},
      {"/opt/x/bin/prog", "", "/usr/lib/", nullptr},
  };
  for (const auto& c : cases) {
    std::string expected = c.expected != nullptr ? c.expected : "<null>";
    std::string where = std::string(c.program ? c.program : "<null>") + " " +
                        (c.binary_prefix ? c.binary_prefix : "<null>") + " " +
                        (c.target_prefix ? c.target_prefix : "<null>");
    EXPECT_EQ(take(relative_prefix_keep_links(c.program, c.binary_prefix, c.target_prefix)),
              expected)
        << where;
    // None of these programs exists, so resolving links changes nothing.
    EXPECT_EQ(take(relative_prefix(c.program, c.binary_prefix, c.target_prefix)), expected)
        << where;
  }
}

TEST(RelativePrefixTest, ResolvesSymbolicLinksUnlessAskedToKeepThem) {
  temp_dir dir;
  std::string real = take(resolve_real_path(dir.path().c_str()));
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "real/bin").c_str(), 0755), 0);
  write_file(dir / "real/bin/prog", "", 0755);
  ASSERT_EQ(symlink("real", (dir / "link").c_str()), 0);
  std::string program = dir / "link/bin/prog";
  EXPECT_EQ(take(relative_prefix(program.c_str(), "/usr/bin/", "/usr/lib/")),
            real + "/real/bin/../lib/");
  EXPECT_EQ(take(relative_prefix_keep_links(program.c_str(), "/usr/bin/", "/usr/lib/")),
            dir.path() + "/link/bin/../lib/");
}

TEST(RelativePrefixTest, SearchesPathForANameWithoutSlash) {
  temp_dir dir;
  for (const char* sub : {"plain", "isdir", "good"})
    ASSERT_EQ(mkdir((dir / sub).c_str(), 0755), 0);
  // Earlier entries hold a non-executable file and a directory of that name: both skipped.
  write_file(dir / "plain/prog", "", 0644);
  ASSERT_EQ(mkdir((dir / "isdir/prog").c_str(), 0755), 0);
  write_file(dir / "good/prog", "", 0755);

  const char* saved = std::getenv("PATH");
  std::string saved_path = saved != nullptr ? saved : "";
  std::string path =
      "/nonexistent:" + dir.path() + "/plain:" + dir.path() + "/isdir/:" + dir.path() + "/good/";
  setenv("PATH", path.c_str(), 1);
  // access() refuses execution of a file without any execute bit even to root, so the test
  // holds when run as root too.
  std::string found = take(relative_prefix_keep_links("prog", "/usr/bin/", "/usr/lib/"));
  std::string missing = take(relative_prefix_keep_links("absent", "/usr/bin/", "/usr/lib/"));
  setenv("PATH", saved_path.c_str(), 1);
  if (saved == nullptr)
    unsetenv("PATH");

  EXPECT_EQ(found, dir.path() + "/good/../lib/");
  // Not found: the bare name has no directory components, so only the "../" and the
  // target's own components remain.
  EXPECT_EQ(missing, "../lib/");
}

TEST(RelativePrefixTest, EmptyPathElementMeansTheCurrentDirectory) {
  temp_dir dir;
  write_file(dir / "prog", "", 0755);
  EXPECT_EXIT(
      {
        if (chdir(dir.path().c_str()) != 0)
          std::_Exit(2);
        setenv("PATH", "/nonexistent::/also-nonexistent", 1);
        std::string got = take(relative_prefix_keep_links("prog", "/usr/bin/", "/usr/lib/"));
        std::fprintf(stderr, "%s", got.c_str());
        std::_Exit(got == "./../lib/" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// get_working_directory caches its first answer, so each case runs in a fresh child.
TEST(WorkingDirectoryTest, PwdSpellingIsKeptOnlyWhenItNamesTheSameDirectory) {
  temp_dir dir;
  std::string real = take(resolve_real_path(dir.path().c_str()));
  ASSERT_EQ(mkdir((dir / "here").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(symlink("here", (dir / "link").c_str()), 0);

  struct {
    const char* what;
    std::string pwd; // empty: unset
    std::string expected;
  } cases[] = {
      {"PWD a symbolic link to .", dir / "link", dir / "link"},
      {"stale PWD", dir / "elsewhere", real + "/here"},
      {"PWD naming nothing", dir / "gone", real + "/here"},
      {"relative PWD", "link", real + "/here"},
      {"no PWD", "", real + "/here"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          if (chdir((dir / "here").c_str()) != 0)
            std::_Exit(2);
          if (c.pwd.empty())
            unsetenv("PWD");
          else
            setenv("PWD", c.pwd.c_str(), 1);
          const char* first = get_working_directory();
          // The answer is kept even after moving elsewhere.
          if (chdir("..") != 0)
            std::_Exit(2);
          const char* second = get_working_directory();
          std::fprintf(stderr, "got %s", first != nullptr ? first : "<null>");
          std::_Exit(first != nullptr && first == second && c.expected == first ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << c.what;
  }
}

TEST(WorkingDirectoryTest, FailureIsRememberedWithItsErrorNumber) {
  temp_dir dir;
  std::string gone = dir / "gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  EXPECT_EXIT(
      {
        if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0)
          std::_Exit(2);
        unsetenv("PWD");
        errno = 0;
        bool first_failed = get_working_directory() == nullptr && errno == ENOENT;
        // Even from a directory that exists, the remembered failure is reported again.
        if (chdir("/") != 0)
          std::_Exit(2);
        errno = 0;
        bool second_failed = get_working_directory() == nullptr && errno == ENOENT;
        std::_Exit(first_failed && second_failed ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(StreamTest, NolockStreamsBypassLocking) {
  temp_dir dir;
  FILE* f = fopen_nolock((dir / "f").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(__fsetlocking(f, FSETLOCKING_QUERY), FSETLOCKING_BYCALLER);
  f = freopen_nolock((dir / "f").c_str(), "r", f);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(__fsetlocking(f, FSETLOCKING_QUERY), FSETLOCKING_BYCALLER);
  std::fclose(f);

  int fd = open((dir / "f").c_str(), O_RDONLY);
  f = fdopen_nolock(fd, "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(__fsetlocking(f, FSETLOCKING_QUERY), FSETLOCKING_BYCALLER);
  std::fclose(f);

  EXPECT_EQ(fopen_nolock((dir / "missing").c_str(), "r"), nullptr);
  stream_disable_locking(nullptr);
}

TEST(DescriptorTest, ValidOnlyWhileOpen) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_NE(fd_is_valid(fds[0]), 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(fd_is_valid(fds[0]), 0);
  EXPECT_EQ(fd_is_valid(-1), 0);
}

// Lowering a hard limit cannot be undone, so every case runs in a child.
TEST(StackLimitTest, RaisesTheSoftLimitUpToTheHardOne) {
  constexpr rlim_t MiB = 1024 * 1024;
  struct {
    rlim_t soft, hard;
    size_t request;
    rlim_t expected_soft;
  } cases[] = {
      {1 * MiB, 8 * MiB, 64 * MiB, 8 * MiB},
      {1 * MiB, RLIM_INFINITY, 64 * MiB, 64 * MiB},
      {1 * MiB, 128 * MiB, 64 * MiB, 64 * MiB},
      {16 * MiB, 128 * MiB, 8 * MiB, 16 * MiB}, // already large enough
      {8 * MiB, 8 * MiB, 64 * MiB, 8 * MiB},    // already at the hard limit
      {RLIM_INFINITY, RLIM_INFINITY, 64 * MiB, RLIM_INFINITY},
  };
  for (const auto& c : cases) {
    auto child = [&c] {
      struct rlimit limit = {c.soft, c.hard};
      if (setrlimit(RLIMIT_STACK, &limit) != 0)
        std::_Exit(2);
      int status = raise_stack_limit(c.request);
      if (getrlimit(RLIMIT_STACK, &limit) != 0)
        std::_Exit(2);
      std::fprintf(stderr, "status %d soft %llu", status,
                   static_cast<unsigned long long>(limit.rlim_cur));
      std::_Exit(status == 0 && limit.rlim_cur == c.expected_soft && limit.rlim_max == c.hard ? 0
                                                                                              : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "")
        << "soft " << c.soft << " hard " << c.hard << " request " << c.request;
  }
}

} // namespace
