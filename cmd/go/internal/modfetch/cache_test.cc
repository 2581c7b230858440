// The module cache: file names and their errors, the states of an extracted tree, the
// "list" file kept by ".mod" writes, read-only trees and their removal, the side lock.
#include "cmd/go/internal/modfetch/cache.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/os/os.h"

#include "golib/internal/testenv/suite_temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace modfetch {
namespace {

using namespace golib;

// Drives the module cache functions against a real directory tree and checks the results and the
// files they leave. SetUp points cfg::GOMODCACHE at one root shared by the whole process, and does
// so before each test because CachePathAndItsErrors overwrites that global. The tree is not
// emptied between tests, so the tests that write module files each use a module path of their own.
class CacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    static std::string* root =
        new std::string(testenv::SuiteTempDir("modfetch-cache-*") + "/modcache");
    cfg::GOMODCACHE = *root;
    dir_ = *root;
  }
  std::string dir_;
};

TEST_F(CacheTest, CachePathAndItsErrors) {
  auto [p, err] = CachePath("example.com/Upper", "v1.0.0-RC", "info");
  ASSERT_FALSE(err) << err.Error();
  // Each capital turns into an exclamation mark and its small letter, in path and version alike:
  // Upper gives !upper, RC gives !r!c.
  EXPECT_EQ(p, dir_ + "/cache/download/example.com/!upper/@v/v1.0.0-!r!c.info");

  struct Case {
    std::string modcache, path, version, want;
  };
  // The first two cases keep the good cache root so that the version is what fails; the last two
  // pair a good version with a bad root.
  for (const Case& c : std::vector<Case>{
           {dir_, "example.com/m", "v1.0", "non-canonical module version \"v1.0\""},
           {dir_, "example.com/m", "1.0.0", "non-semver module version \"1.0.0\""},
           {"rel", "example.com/m", "v1.0.0",
            "GOMODCACHE entry is relative; must be absolute path: \"rel\".\n"},
           {"", "example.com/m", "v1.0.0",
            "module cache not found: neither GOMODCACHE nor GOPATH is set"},
       }) {
    cfg::GOMODCACHE = c.modcache;
    auto [got, cerr] = CachePath(c.path, c.version, "mod");
    ASSERT_TRUE(cerr) << c.version;
    EXPECT_EQ(cerr.Error(), c.want);
  }
}

TEST_F(CacheTest, DownloadDirStates) {
  const std::string tree = dir_ + "/example.com/t@v1.0.0";
  const std::string meta = dir_ + "/cache/download/example.com/t/@v/v1.0.0.";
  auto [missing, merr] = DownloadDir("example.com/t", "v1.0.0");
  ASSERT_TRUE(merr);
  EXPECT_TRUE(errors::Is(merr, os::ErrNotExist));

  ASSERT_FALSE(os::MkdirAll(tree, 0777));
  ASSERT_FALSE(os::MkdirAll(dir_ + "/cache/download/example.com/t/@v", 0777));
  // Both marker files are present here, so the result shows that "partial" wins over an existing
  // "ziphash".
  ASSERT_FALSE(os::WriteFile(meta + "partial", "", 0666));
  ASSERT_FALSE(os::WriteFile(meta + "ziphash", "h1:x", 0666));
  auto [d, perr] = DownloadDir("example.com/t", "v1.0.0");
  ASSERT_TRUE(perr);
  EXPECT_EQ(perr.Error(), tree + ": not completely extracted");
  // The partial error matches os::ErrNotExist as well, so callers need one check for a missing and
  // an unfinished tree.
  EXPECT_TRUE(errors::Is(perr, os::ErrNotExist));

  ASSERT_FALSE(os::Remove(meta + "partial"));
  ASSERT_FALSE(os::Remove(meta + "ziphash"));
  auto [d2, zerr] = DownloadDir("example.com/t", "v1.0.0");
  ASSERT_TRUE(zerr);
  EXPECT_EQ(zerr.Error(), tree + ": ziphash file is missing");

  // The text is no real hash, yet the tree then counts as complete: the file's presence is what
  // this state depends on.
  ASSERT_FALSE(os::WriteFile(meta + "ziphash", "h1:x", 0666));
  auto [d3, ok] = DownloadDir("example.com/t", "v1.0.0");
  EXPECT_FALSE(ok) << ok.Error();
  EXPECT_EQ(d3, tree);
}

TEST_F(CacheTest, ModWritesKeepTheVersionList) {
  auto file = [&](std::string_view v, std::string_view suffix) {
    return CachePath("example.com/l", v, suffix).value;
  };
  const std::string list = dir_ + "/cache/download/example.com/l/@v/list";
  // Written out of order on purpose. Sorted as text, v1.10.0 would come before v1.2.0; the
  // expected list has 2 before 10. v1.9.0 has just an ".info" file and must not appear.
  ASSERT_FALSE(writeCacheFile(file("v1.10.0", "mod"), "module example.com/l\n"));
  ASSERT_FALSE(writeCacheFile(file("v1.2.0", "mod"), "module example.com/l\n"));
  ASSERT_FALSE(writeCacheFile(file("v1.9.0", "info"), "{}"));
  ASSERT_FALSE(writeCacheFile(file("v1.0.0-rc.1", "mod"), "module example.com/l\n"));
  EXPECT_EQ(os::ReadFile(list).value, "v1.0.0-rc.1\nv1.2.0\nv1.10.0\n");
  EXPECT_EQ(os::ReadFile(file("v1.2.0", "mod")).value, "module example.com/l\n");

  // Already right: left as it is (its time stamp stays put).
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(list.c_str(), &before), 0);
  ASSERT_FALSE(writeCacheFile(file("v1.2.0", "mod"), "module example.com/l\n"));
  ASSERT_EQ(stat(list.c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  // Nanoseconds matter, since a rewrite within the same second would leave tv_sec equal.
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

  // No temporary file is left behind.
  auto [entries, err] = os::ReadDir(dir_ + "/cache/download/example.com/l/@v");
  ASSERT_FALSE(err);
  for (const auto& e : entries)
    EXPECT_EQ(e.Name().find(".tmp"), std::string::npos) << e.Name();
}

TEST_F(CacheTest, ReadOnlyTreesAndRemoveAll) {
  const std::string tree = dir_ + "/example.com/ro@v1.0.0";
  ASSERT_FALSE(os::MkdirAll(tree + "/sub/deeper", 0777));
  ASSERT_FALSE(os::WriteFile(tree + "/sub/deeper/f.go", "package deeper\n", 0644));
  ASSERT_FALSE(makeDirsReadOnly(tree));
  for (const std::string& d : {tree, tree + "/sub", tree + "/sub/deeper"}) {
    auto [fi, err] = os::Stat(d);
    ASSERT_FALSE(err);
    // 0222 covers the write bits of owner, group and others.
    EXPECT_EQ(fi.Mode().Perm() & 0222, 0u) << d;
  }
  ASSERT_FALSE(RemoveAll(tree));
  EXPECT_TRUE(errors::Is(os::Stat(tree).err, os::ErrNotExist));
}

TEST_F(CacheTest, SideLockIsReentrant) {
  auto [outer, err] = SideLock();
  ASSERT_FALSE(err) << err.Error();
  auto [inner, ierr] = SideLock(); // would block for ever with a second file lock
  ASSERT_FALSE(ierr) << ierr.Error();
  // Releasing the inner hold first leaves the outer one in force until its own release.
  inner();
  outer();
  auto [again, aerr] = SideLock();
  ASSERT_FALSE(aerr);
  again();
  // The lock file stays on disk after the last release.
  EXPECT_FALSE(os::Stat(dir_ + "/cache/lock").err);
}

} // namespace
} // namespace modfetch
