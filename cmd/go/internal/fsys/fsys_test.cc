// The overlay through Init and the calls the loader makes. An overlay is installed once per
// process, so each case runs in a child process of its own.
#include "cmd/go/internal/fsys/fsys.h"

#include "golib/go/build/build.h"

#include "golib/fmt/fmt.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace os = golib::os;
namespace filepath = golib::filepath;
using golib::error;

class FsysTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto [dir, err] = os::MkdirTemp("", "fsys-*");
    ASSERT_FALSE(err) << err.Error();
    dir_ = dir;
    ASSERT_FALSE(os::MkdirAll(dir_ + "/d", 0777));
    ASSERT_FALSE(os::WriteFile(dir_ + "/d/a.go", "package d // a\n", 0666));
    ASSERT_FALSE(os::WriteFile(dir_ + "/d/b.go", "package d // b\n", 0666));
    ASSERT_FALSE(os::WriteFile(dir_ + "/repl.go", "package new\n", 0666));
    ASSERT_FALSE(os::MkdirAll(dir_ + "/repldir", 0777));
  }
  void TearDown() override { os::RemoveAll(dir_); }

  // Runs check in a child with the overlay json installed by Init (relative paths are
  // relative to the test directory; an empty json names a missing file); gives what check
  // reported, "" when all was well.
  std::string WithOverlay(const std::string& json,
                          const std::function<std::string(const error& init_err)>& check) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string file = dir_ + "/overlay.json";
      std::string report;
      if (error err = json.empty() ? nullptr : os::WriteFile(file, json, 0666))
        report = err.Error();
      else {
        fsys::OverlayFile = file;
        report = check(fsys::Init(dir_));
      }
      (void)!write(fds[1], report.data(), report.size());
      _exit(0);
    }
    close(fds[1]);
    os::File reader(fds[0], "pipe");
    std::string out = golib::io::ReadAll(reader).value;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return out;
  }

  std::string Names(const std::vector<os::FileInfo>& infos) {
    std::vector<std::string> names;
    for (const os::FileInfo& fi : infos)
      names.push_back(fi.Name());
    return golib::strings::Join(names, " ");
  }

  std::string dir_;
};

// Accumulates the failed expectations of a child.
struct Report {
  std::string text;
  void Check(bool ok, const std::string& what) {
    if (!ok)
      text += what + "\n";
  }
  template <typename A, typename B> void Equal(const A& got, const B& want, const char* what) {
    if (!(got == want))
      text += std::string(what) + ": got " + golib::fmt::Sprint(got) + ", want " +
              golib::fmt::Sprint(want) + "\n";
  }
};

TEST_F(FsysTest, DeletedFile) {
  EXPECT_EQ(WithOverlay(R"({"Replace": {"d/a.go": ""}})",
                        [&](const error& init_err) {
                          Report r;
                          r.Check(!init_err, "Init: " + init_err.Error());
                          r.Equal(Names(fsys::ReadDir("d").value), std::string("b.go"),
                                  "ReadDir(d)");
                          auto [info, err] = fsys::Stat(dir_ + "/d/a.go");
                          r.Check(os::IsNotExist(err), "Stat(d/a.go): " + err.Error());
                          std::shared_ptr<const os::PathError> pe;
                          r.Check(golib::errors::As(err, &pe) && pe->Op == "stat" &&
                                      pe->Path == dir_ + "/d/a.go",
                                  "Stat(d/a.go) error: " + err.Error());
                          r.Check(fsys::Stat("d").value.IsDir(), "d is a directory");
                          r.Check(os::IsNotExist(fsys::Open("d/a.go").err), "Open(d/a.go)");
                          auto [path, ok] = fsys::OverlayPath("d/a.go");
                          r.Check(ok && path.empty(), "OverlayPath(d/a.go)");
                          r.Check(fsys::IsDirWithGoFiles("d").value, "d still has b.go");
                          return r.text;
                        }),
            "");
}

TEST_F(FsysTest, FileInANewDirectory) {
  EXPECT_EQ(
      WithOverlay(
          R"({"Replace": {"d/new/x.go": "repl.go"}})",
          [&](const error& init_err) {
            Report r;
            r.Check(!init_err, "Init: " + init_err.Error());
            auto [isdir, err] = fsys::IsDir("d/new");
            r.Check(isdir && !err, "IsDir(d/new)");
            auto [list, lerr] = fsys::ReadDir("d");
            r.Equal(Names(list), std::string("a.go b.go new"), "ReadDir(d)");
            if (list.size() == 3) {
              r.Equal(uint32_t(list[2].Mode()), os::ModeDir | 0500u, "mode of new");
              r.Equal(list[2].Size(), 0, "size of new");
            }
            auto [x, xerr] = fsys::Stat("d/new/x.go");
            r.Check(!xerr && x.Name() == "x.go" && x.Size() == 12, "Stat(d/new/x.go)");
            auto [f, ferr] = fsys::Open("d/new/x.go");
            r.Check(!ferr && golib::io::ReadAll(*f).value == "package new\n",
                    "Open reads the replacement");
            r.Check(fsys::IsDirWithGoFiles("d/new").value, "d/new has Go files");
            auto [matches, gerr] = fsys::Glob("d/new/x.go");
            r.Equal(golib::strings::Join(matches, " "), std::string("d/new/x.go"),
                    "Glob without meta characters");
            r.Equal(golib::strings::Join(fsys::Glob("d/*/*.go").value, " "),
                    std::string("d/new/x.go"), "Glob d/*/*.go");
            std::string walked;
            fsys::Walk("d", [&](const std::string& p, const os::FileInfo*, const error&) -> error {
              walked += p + " ";
              return nullptr;
            });
            r.Equal(walked, std::string("d d/a.go d/b.go d/new d/new/x.go "), "Walk");
            walked.clear();
            fsys::Walk("d",
                       [&](const std::string& p, const os::FileInfo* fi, const error&) -> error {
                         walked += p + " ";
                         return fi->IsDir() && p == "d/new" ? filepath::SkipDir : nullptr;
                       });
            r.Equal(walked, std::string("d d/a.go d/b.go d/new "), "Walk SkipDir");
            return r.text;
          }),
      "");
}

TEST_F(FsysTest, InitErrors) {
  struct Case {
    std::string json, want; // want "" for an accepted overlay
  } cases[] = {
      {R"({"Replace": {"x": "repl.go", "x/y.go": "repl.go"}})",
       "invalid overlay: path " + dir_ + "/x is used as both file and directory"},
      // The absolute key sorts first, so the directory exists before the file.
      {R"({"Replace": {"x": "repl.go", ")" + dir_ + R"(/x/y.go": "repl.go"}})",
       "invalid overlay: path " + dir_ + "/x is used as both file and directory"},
      {R"({"Replace": {"x": "", "x/y.go": "repl.go"}})", ""},
      {R"({"Replace": {"a/b.go": "repl.go", "./a/b.go": "repl.go"}})",
       "paths \"./a/b.go\" and \"a/b.go\" both canonicalize to \"" + dir_ +
           "/a/b.go\" in overlay file Replace map"},
      {R"({"Replace": {"": "repl.go"}})", "empty string key in overlay file Replace map"},
      {R"({"Replace": {"a.go": "repl.go"}, "Extra": true})", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithOverlay(c.json, [](const error& err) { return err ? err.Error() : ""; }), c.want)
        << c.json;
  EXPECT_TRUE(golib::strings::HasPrefix(
      WithOverlay("{", [](const error& err) { return err.Error(); }), "parsing overlay JSON: "));
  os::Remove(dir_ + "/overlay.json");
  EXPECT_EQ(WithOverlay("", [](const error& err) { return err.Error(); }),
            "reading overlay file: open " + dir_ + "/overlay.json: no such file or directory");
}

TEST_F(FsysTest, OpenRulesAndBadReplacements) {
  std::string json = R"({"Replace": {"d/a.go": "repl.go", "d/gone.go": "no-such.go",
                                    "r/only.go": "no-such.go", "q/sub.go": "repldir",
                                    "f": "repl.go"}})";
  EXPECT_EQ(WithOverlay(json,
                        [&](const error& init_err) {
                          Report r;
                          r.Check(!init_err, "Init: " + init_err.Error());
                          auto w = fsys::OpenFile("d/a.go", os::O_RDWR, 0666);
                          r.Equal(w.err.Error(),
                                  std::string("OpenFile d/a.go: overlaid files can't be opened "
                                              "for write"),
                                  "OpenFile for write");
                          r.Equal(fsys::Open("d").err.Error(),
                                  std::string("OpenFile d: fsys.OpenFile doesn't support "
                                              "opening directories yet"),
                                  "Open of an overlay directory");
                          r.Equal(fsys::Open("f/inner.go").err.Error(),
                                  "Open f/inner.go: file f/inner.go does not exist: parent "
                                  "directory " +
                                      dir_ + "/f is replaced by a file in overlay",
                                  "Open below a replaced file");
                          r.Check(os::IsNotExist(fsys::Stat("f/inner.go").err), "Stat below f");
                          r.Equal(fsys::ReadDir("f").err.Error(),
                                  "ReadDir " + dir_ + "/f: not a directory", "ReadDir(f)");
                          r.Check(!fsys::IsDir("f").value, "IsDir(f)");

                          auto [list, err] = fsys::ReadDir("r");
                          r.Check(!err && list.size() == 1, "ReadDir(r)");
                          if (list.size() == 1) {
                            r.Equal(uint32_t(list[0].Mode()), os::ModeIrregular, "missing mode");
                            r.Equal(list[0].Size(), 0, "missing size");
                            r.Equal(list[0].ModTime().Unix(), 0, "missing time");
                          }
                          auto [has, herr] = fsys::IsDirWithGoFiles("r");
                          r.Check(!has && os::IsNotExist(herr),
                                  "IsDirWithGoFiles(r): " + herr.Error());
                          r.Equal(Names(fsys::ReadDir("d").value), std::string("a.go b.go gone.go"),
                                  "ReadDir(d)");
                          r.Equal(fsys::ReadDir("q").err.Error(),
                                  "for overlay of \"" + dir_ + "/q/sub.go\" to \"" + dir_ +
                                      "/repldir\": overlay Replace entries can't point to "
                                      "dirctories",
                                  "ReadDir(q)");
                          return r.text;
                        }),
            "");
}

TEST_F(FsysTest, WithoutAnOverlayTheDiskAnswers) {
  // This process never installs an overlay.
  EXPECT_EQ(Names(fsys::ReadDir(dir_ + "/d").value), "a.go b.go");
  EXPECT_TRUE(os::IsNotExist(fsys::Stat(dir_ + "/d/none.go").err));
  EXPECT_TRUE(fsys::IsDir(dir_ + "/d").value);
  EXPECT_EQ(fsys::ReadDir(dir_ + "/repl.go").err.Error(),
            "ReadDir " + dir_ + "/repl.go: not a directory");
  auto [has, err] = fsys::IsDirWithGoFiles(dir_ + "/missing");
  EXPECT_FALSE(has);
  EXPECT_FALSE(err);
  EXPECT_EQ(golib::strings::Join(fsys::Glob(dir_ + "/d/*.go").value, " "),
            dir_ + "/d/a.go " + dir_ + "/d/b.go");
  EXPECT_EQ(fsys::Glob("[").err, filepath::ErrBadPattern);
  EXPECT_EQ(fsys::OverlayPath("x.go"), std::make_pair(std::string("x.go"), false));
}

// Paths that are already absolute and clean skip Clean: every spelling must still name and
// report the file as the cleaned path does.
TEST_F(FsysTest, PathsAreCleanedOnceAndOnlyWhenNeeded) {
  for (const std::string rel :
       {"/d/none.go", "//d/none.go", "/d//none.go", "/./d/none.go", "/d/./none.go",
        "/x/../d/none.go", "/d/none.go/", "/d/none.go/.", "/d/.none.go", "/d/..none.go",
        "/d/none.go..", "/d/x/..", "/d/x/../.."}) {
    const std::string path = dir_ + rel;
    const std::string clean = filepath::Clean(path);
    auto [f, err] = fsys::Open(path);
    if (clean == dir_ || clean == dir_ + "/d") {
      EXPECT_FALSE(err) << rel;
      continue;
    }
    ASSERT_TRUE(err) << rel;
    EXPECT_EQ(err.Error(), "open " + clean + ": no such file or directory") << rel;
  }
  EXPECT_EQ(Names(fsys::ReadDir(dir_ + "/x/../d/").value), "a.go b.go");
  // Walk joins a clean directory and a name without Join: the paths are the joined ones.
  for (const std::string& root : {dir_ + "/d", dir_ + "/d/../d/", dir_ + "//d"}) {
    std::string walked;
    ASSERT_FALSE(
        fsys::Walk(root, [&](const std::string& p, const os::FileInfo*, const error&) -> error {
          walked += p + " ";
          return nullptr;
        }));
    EXPECT_EQ(walked, root + " " + dir_ + "/d/a.go " + dir_ + "/d/b.go ") << root;
  }
  EXPECT_TRUE(fsys::Open(dir_ + "/d/./a.go").value != nullptr);
}

TEST_F(FsysTest, ListingsFollowTheDirectory) {
  // A directory that last changed long ago is listed once and its listing kept; a change to
  // it (which moves its modification time) is seen by the next call, in the overlay's view as
  // in the disk's.
  const std::string d = dir_ + "/d";
  ASSERT_FALSE(os::Chtimes(d, golib::time::Unix(1000, 0), golib::time::Unix(1000, 0)));
  EXPECT_EQ(Names(fsys::ReadDir(d).value), "a.go b.go");
  ASSERT_FALSE(os::MkdirAll(d + "/sub", 0777));
  ASSERT_FALSE(os::WriteFile(d + "/c.go", "package d // c\n", 0666));
  ASSERT_FALSE(os::Remove(d + "/a.go"));
  auto [list, err] = fsys::ReadDir(d);
  EXPECT_EQ(Names(list), "b.go c.go sub");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[0].Mode().IsRegular());
  EXPECT_TRUE(list[2].IsDir());
  // Kept again once old, and the same listing is given each time.
  ASSERT_FALSE(os::Chtimes(d, golib::time::Unix(2000, 0), golib::time::Unix(2000, 0)));
  EXPECT_EQ(Names(fsys::ReadDir(d).value), "b.go c.go sub");
  EXPECT_EQ(Names(fsys::ReadDir(d).value), "b.go c.go sub");
  EXPECT_TRUE(fsys::IsDirWithGoFiles(d).value);
  ASSERT_FALSE(os::Remove(d + "/b.go"));
  ASSERT_FALSE(os::Remove(d + "/c.go"));
  EXPECT_EQ(Names(fsys::ReadDir(d).value), "sub");
  EXPECT_FALSE(fsys::IsDirWithGoFiles(d).value);
}

TEST_F(FsysTest, ExtractedModulesAreListedOnce) {
  // Inside module@version below the module cache a listing is read once and kept; the
  // questions after its entries are answered as the disk answers them, and the cache's own
  // files and the directories above a module follow the disk.
  const std::string cache = dir_ + "/modcache", mod = cache + "/ex.com/m@v1.0.0";
  ASSERT_FALSE(os::MkdirAll(mod + "/sub", 0777));
  ASSERT_FALSE(os::MkdirAll(cache + "/cache/download/x@v", 0777));
  ASSERT_FALSE(os::WriteFile(mod + "/a.go", "package m\n", 0666));
  ASSERT_FALSE(os::Symlink("a.go", mod + "/link.go"));
  fsys::SetModuleCache(cache + "/");
  struct Restore {
    ~Restore() { fsys::SetModuleCache(""); }
  } restore;
  EXPECT_EQ(Names(fsys::ReadDir(mod).value), "a.go link.go sub");
  ASSERT_FALSE(os::WriteFile(mod + "/b.go", "package m\n", 0666));
  EXPECT_EQ(Names(fsys::ReadDir(mod).value), "a.go link.go sub");

  auto missing = fsys::Stat(mod + "/go.mod");
  auto onDisk = os::Stat(mod + "/go.mod");
  ASSERT_TRUE(missing.err && onDisk.err);
  EXPECT_EQ(missing.err.Error(), onDisk.err.Error());
  EXPECT_TRUE(os::IsNotExist(missing.err));
  EXPECT_EQ(fsys::Lstat(mod + "/go.mod").err.Error(), os::Lstat(mod + "/go.mod").err.Error());
  EXPECT_EQ(fsys::Stat(mod + "/a.go").value.Size(), 10);
  EXPECT_EQ(fsys::Stat(mod + "/link.go").value.Size(), 10);
  struct Case {
    std::string path;
    bool dir, notExist;
  };
  for (const Case& c :
       {Case{mod, true, false}, Case{mod + "/sub", true, false}, Case{mod + "/a.go", false, false},
        Case{mod + "/link.go", false, false}, Case{mod + "/none", false, true}}) {
    auto [isDir, err] = fsys::IsDir(c.path);
    EXPECT_EQ(isDir, c.dir) << c.path;
    EXPECT_EQ(os::IsNotExist(err), c.notExist) << c.path;
  }
  EXPECT_EQ(fsys::IsDir(mod + "/none").err.Error(), os::Stat(mod + "/none").err.Error());

  // Outside a module, a change is seen at once.
  for (const std::string& d : {cache + "/ex.com", cache + "/cache/download/x@v"}) {
    EXPECT_EQ(fsys::ReadDir(d).value.size(), d == cache + "/ex.com" ? 1u : 0u) << d;
    ASSERT_FALSE(os::WriteFile(d + "/new", "", 0666));
    EXPECT_TRUE(fsys::Stat(d + "/new").value.Mode().IsRegular()) << d;
    EXPECT_EQ(Names(fsys::ReadDir(d).value).find("new") != std::string::npos, true) << d;
  }
}

// What the module loader read of a file is read by go/build from the kept head: once, in
// full for a short file (gone from the disk by then), and on from the disk past it for a long
// one; with keeping over, or never begun, nothing is kept.
TEST_F(FsysTest, KeptHeadsAreTakenOnceAndReadOnPastTheirEnd) {
  auto readAll = [](golib::Result<std::unique_ptr<golib::io::Reader>> r) -> std::string {
    if (r.err)
      return "error: " + r.err.Error();
    auto [text, err] = golib::io::ReadAll(*r.value);
    return err ? "error: " + err.Error() : text;
  };
  const std::string shortFile = dir_ + "/d/short.go", longFile = dir_ + "/d/long.go";
  std::string longText;
  for (int i = 0; longText.size() < 3 * fsys::kHeadSize; ++i)
    longText += "// line " + std::to_string(i) + "\n";
  ASSERT_FALSE(os::WriteFile(shortFile, "package d\n", 0666));
  ASSERT_FALSE(os::WriteFile(longFile, longText, 0666));

  EXPECT_EQ(readAll(fsys::OpenKeepingHead(shortFile)), "package d\n");
  {
    fsys::KeepHeads keep;
    EXPECT_EQ(readAll(fsys::OpenKeepingHead(shortFile)), "package d\n");
    EXPECT_EQ(readAll(fsys::OpenKeepingHead(longFile)), longText);
    // A reader that stops within the head leaves it kept all the same.
    auto [r, err] = fsys::OpenKeepingHead(dir_ + "/d/a.go");
    ASSERT_FALSE(err);
    ASSERT_FALSE(os::Remove(shortFile));
    EXPECT_EQ(readAll(fsys::OpenKeptHead(shortFile)), "package d\n");
    EXPECT_TRUE(readAll(fsys::OpenKeptHead(shortFile)).starts_with("error: "));
    EXPECT_EQ(readAll(fsys::OpenKeptHead(longFile)), longText);
    EXPECT_EQ(readAll(fsys::OpenKeptHead(longFile)), longText); // from the disk now
    ASSERT_FALSE(os::Remove(dir_ + "/d/a.go"));
  }
  // A head kept only in part is read as the file's start by a reader that says it holds only
  // that, and the room it gave back is taken by the next head without touching the part kept.
  // A cut no shorter than the head changes nothing, and one of a head taken already neither.
  {
    fsys::KeepHeads keep;
    const std::string other = dir_ + "/d/other.go";
    std::string otherText(2 * fsys::kHeadSize, 'o');
    ASSERT_FALSE(os::WriteFile(other, otherText, 0666));
    ASSERT_FALSE(os::WriteFile(shortFile, "package d\n", 0666));
    auto headerOnly = [](const golib::Result<std::unique_ptr<golib::io::Reader>>& r) {
      return dynamic_cast<const golib::build::HeaderReader*>(r.value.get()) != nullptr;
    };
    fsys::KeepOnlyStart(fsys::OpenKeepingHead(longFile).value, 20);
    fsys::KeepOnlyStart(fsys::OpenKeepingHead(shortFile).value, 30);
    EXPECT_EQ(readAll(fsys::OpenKeepingHead(other)), otherText);
    auto cut = fsys::OpenKeptHead(longFile);
    EXPECT_TRUE(headerOnly(cut));
    EXPECT_EQ(readAll(std::move(cut)), longText.substr(0, 20));
    auto whole = fsys::OpenKeptHead(shortFile);
    EXPECT_FALSE(headerOnly(whole));
    EXPECT_EQ(readAll(std::move(whole)), "package d\n");
    auto again = fsys::OpenKeptHead(longFile); // from the disk now
    EXPECT_FALSE(headerOnly(again));
    EXPECT_EQ(readAll(std::move(again)), longText);
    const std::string takenFile = dir_ + "/d/taken.go";
    ASSERT_FALSE(os::WriteFile(takenFile, "package d\n", 0666));
    auto taken = fsys::OpenKeepingHead(takenFile);
    EXPECT_EQ(readAll(fsys::OpenKeptHead(takenFile)), "package d\n");
    fsys::KeepOnlyStart(std::move(taken.value), 5);
    EXPECT_FALSE(headerOnly(fsys::OpenKeptHead(takenFile)));
  }
  // Keeping is over: the head of a.go went with it.
  EXPECT_TRUE(readAll(fsys::OpenKeptHead(dir_ + "/d/a.go")).starts_with("error: "));
  // A read that fails is reported after the bytes before it, and nothing is kept.
  {
    fsys::KeepHeads keep;
    EXPECT_TRUE(readAll(fsys::OpenKeepingHead(dir_ + "/d")).starts_with("error: "));
    EXPECT_TRUE(readAll(fsys::OpenKeptHead(dir_ + "/d")).starts_with("error: "));
  }
}

} // namespace
