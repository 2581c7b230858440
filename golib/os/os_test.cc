// Files, directories, links, temporary files, the user directories, the environment and
// flock, through the os and syscall entry points the Go tool calls.
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/syscall/syscall.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace golib {
namespace {

// A fresh directory, removed with everything in it at the end of the test.
class TempTree {
public:
  TempTree() {
    // ASSERT macros return from the function and cannot be used in a constructor, so a failed
    // creation is recorded with EXPECT and the test carries on.
    auto [dir, err] = os::MkdirTemp("", "golib-os-*");
    EXPECT_FALSE(err) << err.Error();
    dir_ = dir;
  }
  ~TempTree() { os::RemoveAll(dir_); }
  std::string operator/(std::string_view name) const { return filepath::Join(dir_, name); }
  const std::string& dir() const { return dir_; }

private:
  std::string dir_;
};

// Restores an environment variable at the end of a test.
class SavedEnv {
public:
  explicit SavedEnv(std::string key) : key_(std::move(key)), value_(os::LookupEnv(key_)) {}
  ~SavedEnv() {
    if (value_)
      os::Setenv(key_, *value_);
    else
      os::Unsetenv(key_);
  }

private:
  // Must stay declared before value_: members are initialised in declaration order, and value_ is
  // looked up through key_ after the parameter has been moved from.
  std::string key_;
  // Empty when the variable was unset, which differs from set to an empty string; the destructor
  // unsets it in the one case and sets it in the other.
  std::optional<std::string> value_;
};

TEST(Os, StatFollowsLinksAndLstatDoesNot) {
  TempTree t;
  ASSERT_FALSE(os::Mkdir(t / "d", 0755));
  // The target is relative, so it is resolved from the link's own directory and means t / "d",
  // wherever the test runs.
  ASSERT_FALSE(os::Symlink("d", t / "link"));
  auto [l, lerr] = os::Lstat(t / "link");
  ASSERT_FALSE(lerr);
  EXPECT_TRUE(l.Mode() & os::ModeSymlink);
  EXPECT_FALSE(l.IsDir());
  EXPECT_EQ(l.Name(), "link");
  EXPECT_EQ(l.Mode().String(), "Lrwxrwxrwx");
  auto [s, serr] = os::Stat(t / "link");
  ASSERT_FALSE(serr);
  EXPECT_TRUE(s.IsDir());
  EXPECT_EQ(s.Mode().String(), "drwxr-xr-x");
  auto [target, rerr] = os::Readlink(t / "link");
  EXPECT_EQ(target, "d");

  auto [m, merr] = os::Stat(t / "missing");
  ASSERT_TRUE(merr);
  EXPECT_TRUE(os::IsNotExist(merr));
  EXPECT_EQ(merr.Error(), "stat " + (t / "missing") + ": no such file or directory");
  // The link exists already, and symlink never replaces a name. The message carries both paths,
  // since the operation has two.
  error link_err = os::Symlink("d", t / "link");
  EXPECT_TRUE(os::IsExist(link_err));
  EXPECT_EQ(link_err.Error(), "symlink d " + (t / "link") + ": file exists");
}

TEST(Os, FileOperations) {
  TempTree t;
  auto [f, err] = os::OpenFile(t / "f", os::O_RDWR | os::O_CREATE | os::O_EXCL, 0600);
  ASSERT_FALSE(err);
  EXPECT_FALSE(f->Write("hello world").err);
  // Offset 6 is the "w", so the file now holds "hello World", still 11 bytes.
  EXPECT_FALSE(f->WriteAt("W", 6).err);
  char buffer[5];
  auto [n, rerr] = f->ReadAt(buffer, 6);
  EXPECT_EQ(std::string(buffer, n), "World");
  // Reading past the end gives what there is and EOF.
  auto [n2, eof] = f->ReadAt(buffer, 9);
  // Of 11 bytes, offset 9 leaves only "ld": two bytes and EOF together, although the buffer has
  // room for five.
  EXPECT_EQ(n2, 2u);
  EXPECT_EQ(eof, io::ErrEOF);
  // Cuts the file to "hello"; the size of 5 below and the text read back after the close both
  // depend on it.
  EXPECT_FALSE(f->Truncate(5));
  EXPECT_FALSE(f->Sync());
  auto [info, serr] = f->Stat();
  EXPECT_EQ(info.Size(), 5);
  EXPECT_EQ(info.Mode().Perm(), 0600u);
  EXPECT_FALSE(f->Close());
  error again = f->Close();
  ASSERT_TRUE(again);
  // The error is wrapped with the operation and path, so the sentinel is found with errors::Is and
  // not by comparing.
  EXPECT_TRUE(errors::Is(again, os::ErrClosed));
  EXPECT_EQ(again.Error(), "close " + (t / "f") + ": file already closed");

  // An exclusive create of an existing file fails.
  auto [g, exist] = os::OpenFile(t / "f", os::O_RDWR | os::O_CREATE | os::O_EXCL, 0600);
  EXPECT_TRUE(os::IsExist(exist));

  auto [text, ferr] = os::ReadFile(t / "f");
  EXPECT_EQ(text, "hello");
  EXPECT_FALSE(os::Rename(t / "f", t / "g"));
  error rename_err = os::Rename(t / "f", t / "h");
  EXPECT_TRUE(os::IsNotExist(rename_err));
  EXPECT_EQ(rename_err.Error(),
            "rename " + (t / "f") + " " + (t / "h") + ": no such file or directory");

  EXPECT_FALSE(os::Chmod(t / "g", 0640));
  // The odd nanoseconds show that Chtimes and ModTime keep full precision; the file system under
  // the temporary directory must store nanoseconds too.
  time::Time when = time::Unix(1700000000, 123456789);
  EXPECT_FALSE(os::Chtimes(t / "g", when, when));
  auto [g_info, gerr] = os::Stat(t / "g");
  EXPECT_EQ(g_info.Mode().Perm(), 0640u);
  EXPECT_TRUE(g_info.ModTime().Equal(when));
  EXPECT_FALSE(os::Remove(t / "g"));
  // Removing a missing name is an error here, unlike RemoveAll, which the next test expects to
  // succeed on one.
  EXPECT_TRUE(os::IsNotExist(os::Remove(t / "g")));
}

TEST(Os, DirectoriesAndRemoveAll) {
  TempTree t;
  TempTree outside;
  ASSERT_FALSE(os::WriteFile(outside / "keep", "kept", 0644));
  ASSERT_FALSE(os::MkdirAll(t / "a/b/c", 0755));
  EXPECT_FALSE(os::MkdirAll(t / "a/b/c", 0755)) << "an existing directory is fine";
  ASSERT_FALSE(os::WriteFile(t / "a/b/file", "x", 0644));
  // The error names a/b/file, the element that is in the way, and not the longer path that was
  // asked for.
  EXPECT_EQ(os::MkdirAll(t / "a/b/file/d", 0755).Error(),
            "mkdir " + (t / "a/b/file") + ": not a directory");
  ASSERT_FALSE(os::WriteFile(t / "a/z", "", 0644));
  ASSERT_FALSE(os::WriteFile(t / "a/B", "", 0644));
  // A link out of the tree about to be removed: RemoveAll must delete the link itself and not
  // descend through it, or "keep" would be lost.
  ASSERT_FALSE(os::Symlink(outside.dir(), t / "a/b/c/out"));

  auto [entries, err] = os::ReadDir(t / "a");
  ASSERT_FALSE(err);
  std::vector<std::string> names;
  for (const os::DirEntry& e : entries)
    names.push_back(e.Name() + (e.IsDir() ? "/" : ""));
  // Names sort by byte value, so the capital B comes before b, and directories are mixed in with
  // files.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "b/", "z"}));
  auto [info, ierr] = entries[1].Info();
  EXPECT_TRUE(info.IsDir());

  EXPECT_FALSE(os::RemoveAll(t / "a"));
  EXPECT_TRUE(os::IsNotExist(os::Lstat(t / "a").err));
  EXPECT_FALSE(os::Lstat(outside / "keep").err) << "the link's target is left alone";
  EXPECT_FALSE(os::RemoveAll(t / "never-there"));
  EXPECT_TRUE(os::RemoveAll("."));
}

// A listing longer than one read of the kernel's entries comes whole and sorted; listing a
// file or a missing directory says why not.
TEST(Os, LongListingsComeWholeAndSorted) {
  TempTree t;
  ASSERT_FALSE(os::MkdirAll(t / "many", 0755));
  std::vector<std::string> want;
  // The names alone come to 88,890 bytes: 3000 prefixes of 26 characters and 10,890 digits.
  for (int i = 0; i < 3000; ++i) {
    std::string name = "entry-with-a-longish-name-" + std::to_string(i);
    ASSERT_FALSE(os::WriteFile(t / ("many/" + name), "", 0644));
    want.push_back(name);
  }
  // The creation order is numeric but the listing is sorted as text, where the name ending in 10
  // comes before the one ending in 2.
  std::sort(want.begin(), want.end());
  auto [entries, err] = os::ReadDir(t / "many");
  ASSERT_FALSE(err);
  std::vector<std::string> names;
  for (const os::DirEntry& e : entries)
    names.push_back(e.Name());
  EXPECT_EQ(names, want);
  EXPECT_TRUE(os::IsNotExist(os::ReadDir(t / "missing").err));
  EXPECT_EQ(os::ReadDir(t / ("many/" + want[0])).err.Error(),
            "open " + (t / ("many/" + want[0])) + ": not a directory");
}

TEST(Os, TemporaryNamesFromOnePatternNeverCollide) {
  TempTree t;
  // A set drops duplicates, so its size reaches 300 only if each created name was different.
  std::set<std::string> names;
  std::vector<std::unique_ptr<os::File>> files;
  for (int i = 0; i < 300; ++i) {
    auto [f, err] = os::CreateTemp(t.dir(), "*_kobgo_manglechck.go");
    ASSERT_FALSE(err) << err.Error();
    std::string base = filepath::Base(f->Name());
    EXPECT_TRUE(base.ends_with("_kobgo_manglechck.go")) << base;
    // Something must have been put in place of the star; the bare suffix would be the same name
    // each time.
    EXPECT_NE(base, "_kobgo_manglechck.go");
    names.insert(f->Name());
    files.push_back(std::move(f));
  }
  EXPECT_EQ(names.size(), 300u);
  auto [dir, derr] = os::MkdirTemp(t.dir(), "go-build*");
  ASSERT_FALSE(derr);
  EXPECT_TRUE(filepath::Base(dir).starts_with("go-build"));
  EXPECT_EQ(os::Stat(dir).value.Mode().String(), "drwx------");
  auto [bad, berr] = os::CreateTemp(t.dir(), "a/*");
  EXPECT_EQ(berr.Error(), "createtemp a/*: pattern contains path separator");

  // Declared after t, so it is destroyed first and TMPDIR is restored before the tree is removed.
  SavedEnv saved("TMPDIR");
  os::Setenv("TMPDIR", t.dir() + "/");
  EXPECT_EQ(os::TempDir(), t.dir());
  os::Unsetenv("TMPDIR");
  EXPECT_EQ(os::TempDir(), "/tmp");
}

TEST(Os, UserDirectoriesAndEnvironment) {
  SavedEnv home("HOME"), cache("XDG_CACHE_HOME"), config("XDG_CONFIG_HOME");
  os::Setenv("HOME", "/home/u");
  os::Unsetenv("XDG_CACHE_HOME");
  os::Setenv("XDG_CONFIG_HOME", "/cfg");
  // With its own variable unset, the cache directory falls back to .cache under HOME, while the
  // configuration directory takes XDG_CONFIG_HOME as it stands, even though HOME is set.
  EXPECT_EQ(os::UserCacheDir().value, "/home/u/.cache");
  EXPECT_EQ(os::UserConfigDir().value, "/cfg");
  os::Unsetenv("HOME");
  os::Unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(os::UserCacheDir().err.Error(), "neither $XDG_CACHE_HOME nor $HOME are defined");
  EXPECT_EQ(os::UserConfigDir().err.Error(), "neither $XDG_CONFIG_HOME nor $HOME are defined");

  SavedEnv test_key("GOLIB_OS_TEST");
  EXPECT_FALSE(os::LookupEnv("GOLIB_OS_TEST"));
  EXPECT_FALSE(os::Setenv("GOLIB_OS_TEST", ""));
  EXPECT_EQ(os::LookupEnv("GOLIB_OS_TEST"), std::optional<std::string>(""));
  bool listed = false;
  for (const std::string& e : os::Environ())
    listed |= e == "GOLIB_OS_TEST=";
  EXPECT_TRUE(listed);
  EXPECT_FALSE(os::Unsetenv("GOLIB_OS_TEST"));
  // Getenv gives the same empty string for an unset variable as for an empty one; only LookupEnv
  // tells them apart.
  EXPECT_EQ(os::Getenv("GOLIB_OS_TEST"), "");
  // Entries have the form KEY=value, so a key containing an equals sign could not be told from its
  // value.
  for (std::string_view bad : {std::string_view(""), std::string_view("A=B")})
    EXPECT_EQ(os::Setenv(bad, "x").Error(), "setenv: invalid argument") << bad;
}

TEST(Os, WorkingDirectory) {
  auto [start, err] = os::Getwd();
  ASSERT_FALSE(err);
  TempTree t;
  ASSERT_FALSE(os::Chdir(t.dir()));
  // Getwd is expected to give the path with links resolved, so the comparison also holds when the
  // temporary directory is reached through a link.
  auto [real, rerr] = filepath::EvalSymlinks(t.dir());
  EXPECT_EQ(os::Getwd().value, real);
  // The working directory belongs to the whole process: it must be put back before t is removed
  // and before other tests run.
  ASSERT_FALSE(os::Chdir(start));
  EXPECT_EQ(os::Chdir(t / "missing").Error(),
            "chdir " + (t / "missing") + ": no such file or directory");
}

// One process holds an exclusive lock; a second one blocks on it until it is released.
TEST(Os, FlockExclusiveBlocksAnotherProcess) {
  TempTree t;
  auto [f, err] = os::Create(t / "lock");
  ASSERT_FALSE(err);
  ASSERT_FALSE(syscall::Flock(f->Fd(), syscall::LockExclusive));
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    // The child has to open the file anew. A flock lock belongs to the open file description,
    // which fork shares, so locking through the inherited descriptor would succeed at once.
    auto [g, gerr] = os::OpenFile(t / "lock", os::O_RDWR, 0);
    if (gerr || syscall::Flock(g->Fd(), syscall::LockExclusive))
      _exit(1);
    (void)!write(report[1], "L", 1);
    // _exit skips destructors and exit handlers; otherwise the child would remove the parent's
    // temporary tree and go on as a second test run.
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that dies without writing ends the
  // pipe, and poll and read return instead of waiting.
  close(report[1]);
  pollfd p = {report[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 300), 0) << "the second process got the lock while it was held";
  // A shared lock cannot be had either, when not waiting for it.
  auto [h, herr] = os::Open(t / "lock");
  // h is a separate open of the file, so it conflicts with f even inside one process. Without the
  // non-blocking flag this call would wait forever, because the unlock comes after it.
  error busy = syscall::Flock(h->Fd(), syscall::LockShared | syscall::LockNonBlocking);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy.Error(), "resource temporarily unavailable");
  ASSERT_FALSE(syscall::Flock(f->Fd(), syscall::LockUnlock));
  // The child's lock should now go through; the ten seconds are only an upper limit for a slow
  // machine.
  EXPECT_EQ(poll(&p, 1, 10000), 1);
  char c = 0;
  EXPECT_EQ(read(report[0], &c, 1), 1);
  EXPECT_EQ(c, 'L');
  int status;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(report[0]);
}

} // namespace
} // namespace golib
