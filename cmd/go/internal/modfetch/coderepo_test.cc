// Direct-mode module repositories over local git repositories built commit by commit with
// the real tool (reached through file:// remotes; the tests skip without git): versions
// with +incompatible ones, pseudo-versions and their checks, branches that look like
// versions, sub-directory modules, major-version directories, zips and retractions.
#include "cmd/go/internal/modfetch/modfetch.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/archive/zip/zip.h"
#include "golib/bytes/bytes.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include "golib/internal/testenv/suite_temp_dir.h"

#include <gtest/gtest.h>

namespace modfetch {
namespace {

using namespace golib;

// A git repository in a fresh directory; commits get consecutive fixed dates.
class GitRepo {
public:
  // The first repository built in the process sets up the shared state: a suite temporary
  // directory, HOME pointed into it so that git does not read the user's own ~/.gitconfig, and a
  // module cache beside the repositories. This has to precede the init call, because Git copies
  // the environment for each command. Later instances reuse the directory and take the next
  // number, such as repo1 and then repo2.
  GitRepo() {
    static std::string* top = [] {
      const std::string& dir = testenv::SuiteTempDir("coderepo-test-*");
      os::Setenv("HOME", dir);
      cfg::GOMODCACHE = dir + "/modcache";
      return new std::string(dir);
    }();
    static int n = 0;
    dir = *top + "/repo" + std::to_string(++n);
    os::MkdirAll(dir, 0777);
    Git({"init", "-q", "-b", "main"});
  }
  // Runs one git command in this repository and returns its trimmed standard output. The identity
  // is passed with -c, so commits need no git configuration. A failing command is recorded as a
  // test failure, but the test carries on with whatever was printed.
  std::string Git(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"-C", dir, "-c", "user.name=t", "-c", "user.email=t@example.invalid"});
    auto cmd = exec::Command("git", args);
    // Both dates follow the day counter, so day 3 gives 2020-01-03T00:00:00Z. Padding to two
    // digits keeps the form valid for days 1 to 9, and the fixed month limits a repository to 31
    // commits. The init call runs with day 0, which does no harm since it creates no commit.
    std::string date =
        "2020-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T00:00:00Z";
    cmd->Env = os::Environ();
    cmd->Env->push_back("GIT_AUTHOR_DATE=" + date);
    cmd->Env->push_back("GIT_COMMITTER_DATE=" + date);
    auto [out, err] = cmd->Output();
    EXPECT_FALSE(err) << strings::Join(args, " ");
    return std::string(strings::TrimSpace(out));
  }
  // Parent directories are created first, so nested names like sub/inner/i.go need no preparation.
  // A failed write leaves only this helper, since the assertion returns from the function it
  // stands in; the calling test goes on.
  void Write(const std::string& name, const std::string& data) {
    os::MkdirAll(filepath::Dir(dir + "/" + name), 0777);
    ASSERT_FALSE(os::WriteFile(dir + "/" + name, data, 0644));
  }
  // Commits everything and gives the commit hash.
  std::string Commit() {
    // Counting up before committing dates the first commit 2020-01-01. A test can therefore read a
    // pseudo-version's timestamp as a commit number: 20200103000000 is the third commit of that
    // repository. Each instance has its own counter.
    day++;
    Git({"add", "-A"});
    // Tests also commit without writing anything, just to move HEAD past a tag; git would refuse
    // such a commit without --allow-empty.
    Git({"commit", "-q", "--allow-empty", "-m", "c" + std::to_string(day)});
    return Git({"rev-parse", "HEAD"});
  }
  // Tags whatever HEAD is now, so it must follow the Commit it is meant for. Two calls in a row
  // put both tags on the same commit.
  void Tag(const std::string& t) { Git({"tag", t}); }
  // The root argument is the module path of the repository's top directory, and path is the module
  // wanted from it. They differ for sub-directory modules and for major-version suffixes.
  std::shared_ptr<Repo> Open(std::string_view root, std::string_view path) {
    auto [code, err] = codehost::NewRepo("git", "file://" + dir);
    EXPECT_FALSE(err) << err.Error();
    auto [r, rerr] = NewCodeRepo(code, root, path);
    EXPECT_FALSE(rerr) << rerr.Error();
    return r;
  }
  std::string dir;
  int day = 0;
};

class CodeRepoTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip raised during set-up also keeps the test body from running, so no GitRepo is built
    // without git.
    if (exec::LookPath("git").err)
      GTEST_SKIP() << "git is missing";
  }
};

std::vector<std::string> Versions(Repo& r) {
  auto [v, err] = r.Versions("");
  EXPECT_FALSE(err) << err.Error();
  return v;
}

TEST_F(CodeRepoTest, IncompatibleVersionsGoAwayOnceV1HasGoMod) {
  // Both repositories have v1.0.0 and v2.0.0 without go.mod; the second one then a v1.1.0
  // with one.
  GitRepo before, g;
  for (GitRepo* r : {&before, &g}) {
    r->Write("a.go", "package a\n");
    r->Commit();
    r->Tag("v1.0.0");
    r->Write("b.go", "package a\n");
    r->Commit();
    r->Tag("v2.0.0");
    r->Tag("v1.0"); // not canonical: ignored
  }
  // With no go.mod at v2.0.0, the path without a /v2 suffix may still offer that tag, marked
  // +incompatible. Asking for plain v2.0.0 below must give the same marked form.
  EXPECT_EQ(Versions(*before.Open("example.invalid/m", "example.invalid/m")),
            (std::vector<std::string>{"v1.0.0", "v2.0.0+incompatible"}));
  EXPECT_EQ(before.Open("example.invalid/m", "example.invalid/m")->Stat("v2.0.0").value->Version,
            "v2.0.0+incompatible");

  g.Write("go.mod", "module example.invalid/m\n");
  g.Commit();
  g.Tag("v1.1.0");
  EXPECT_EQ(Versions(*g.Open("example.invalid/m", "example.invalid/m")),
            (std::vector<std::string>{"v1.0.0", "v1.1.0"}));
  // The /v2 path sees only v2 tags, and they need its go.mod: none here.
  auto v2 = g.Open("example.invalid/m", "example.invalid/m/v2");
  // Listing works from tag names alone here: v2.0.0 is offered although Stat then rejects it for
  // lack of a go.mod.
  EXPECT_EQ(Versions(*v2), (std::vector<std::string>{"v2.0.0"}));
  auto [info, err] = v2->Stat("v2.0.0");
  ASSERT_TRUE(err);
  EXPECT_NE(
      err.Error().find("missing example.invalid/m/go.mod and .../v2/go.mod at revision v2.0.0"),
      std::string::npos)
      << err.Error();
  EXPECT_TRUE(errors::Is(err, os::ErrNotExist));
}

TEST_F(CodeRepoTest, PseudoVersions) {
  GitRepo untagged, g;
  untagged.Write("go.mod", "module example.invalid/p\n");
  // With no tag to build on, the pseudo-version starts from v0.0.0 and uses the date of the single
  // commit.
  std::string only = untagged.Commit();
  {
    auto [info, err] = untagged.Open("example.invalid/p", "example.invalid/p")->Latest();
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(info->Version, "v0.0.0-20200101000000-" + only.substr(0, 12));
  }
  g.Write("go.mod", "module example.invalid/p\n");
  std::string first = g.Commit();
  g.Tag("v1.2.3");
  // Two empty commits follow the tag, so head is dated the third. Its base is the patch after
  // v1.2.3, which gives v1.2.4-0.20200103000000 and 12 hash characters.
  g.Commit();
  std::string head = g.Commit();
  // This branch points at head, so the name resolves to the right commit and the case using it
  // below can fail only on its spelling.
  g.Git({"branch", "feature"});
  auto r = g.Open("example.invalid/p", "example.invalid/p");
  auto [info, err] = r->Stat("main");
  ASSERT_FALSE(err) << err.Error();
  std::string want = "v1.2.4-0.20200103000000-" + head.substr(0, 12);
  EXPECT_EQ(info->Version, want);
  // A generated pseudo-version must be accepted when it is asked for again.
  EXPECT_EQ(r->Stat(want).err, nullptr);

  // The tag itself resolves to itself.
  EXPECT_EQ(r->Stat(first).value->Version, "v1.2.3");

  std::string base = "v1.2.4-0.20200103000000-";
  // Each case spoils one part of the valid version: hash too long, hash too short, a branch name
  // for the hash, a date one day late, and a base whose implied earlier tag, v1.0.0, does not
  // exist.
  struct Case {
    std::string version, message;
  } cases[] = {
      {base + head.substr(0, 14),
       "revision is longer than canonical (expected " + head.substr(0, 12) + ")"},
      {base + head.substr(0, 10),
       "revision is shorter than canonical (expected " + head.substr(0, 12) + ")"},
      {base + "feature",
       "does not match short name of revision (expected " + head.substr(0, 12) + ")"},
      {"v1.2.4-0.20200104000000-" + head.substr(0, 12),
       "does not match version-control timestamp (expected 20200103000000)"},
      {"v1.0.1-0.20200103000000-" + head.substr(0, 12), "preceding tag (v1.0.0) not found"},
  };
  for (const auto& c : cases) {
    auto [_, e] = r->Stat(c.version);
    ASSERT_TRUE(e) << c.version;
    EXPECT_NE(e.Error().find(c.message), std::string::npos) << e.Error();
    EXPECT_NE(e.Error().find("invalid pseudo-version"), std::string::npos) << e.Error();
  }
}

TEST_F(CodeRepoTest, BranchNamedLikeAVersionIsNotATag) {
  GitRepo g;
  g.Write("go.mod", "module example.invalid/b\n");
  g.Commit();
  g.Git({"branch", "v1.5.0"});
  auto [_, err] = g.Open("example.invalid/b", "example.invalid/b")->Stat("v1.5.0");
  ASSERT_TRUE(err);
  EXPECT_NE(err.Error().find("resolves to version v0.0.0-20200101000000-"), std::string::npos)
      << err.Error();
  EXPECT_NE(err.Error().find("(v1.5.0 is not a tag)"), std::string::npos) << err.Error();
}

TEST_F(CodeRepoTest, SubdirectoryModuleTagsAndZip) {
  GitRepo g;
  g.Write("LICENSE", "the license\n");
  g.Write("go.mod", "module example.invalid/r\n");
  g.Write("sub/go.mod", "module example.invalid/r/sub\n");
  g.Write("sub/s.go", "package sub\n");
  g.Write("sub/inner/i.go", "package inner\n");
  g.Write("other.go", "package r\n");
  g.Commit();
  // Both tags sit on one commit. The sub/ prefix assigns the first to the sub-directory module,
  // and v1.1.0 belongs to the root module, so it must not show up in the listing below.
  g.Tag("sub/v1.0.0");
  g.Tag("v1.1.0");
  g.Write("sub/later.go", "package sub\n");
  std::string later = g.Commit();
  auto r = g.Open("example.invalid/r", "example.invalid/r/sub");
  EXPECT_EQ(Versions(*r), (std::vector<std::string>{"v1.0.0"}));
  auto [info, err] = r->Stat("v1.0.0");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(info->Version, "v1.0.0");
  EXPECT_EQ(r->GoMod("v1.0.0").value, "module example.invalid/r/sub\n");
  // A later commit is based on the sub-directory's own tag.
  auto [next, nerr] = r->Stat(later);
  ASSERT_FALSE(nerr) << nerr.Error();
  // The base is v1.0.0 from sub/v1.0.0, giving v1.0.1-0. Using the root's v1.1.0 would have given
  // v1.1.1-0.
  EXPECT_EQ(next->Version, "v1.0.1-0.20200102000000-" + later.substr(0, 12));

  bytes::Buffer buf;
  ASSERT_FALSE(r->Zip(buf, "v1.0.0"));
  std::string data = buf.String();
  auto [zr, zerr] = zip::NewReader(data);
  ASSERT_FALSE(zerr) << zerr.Error();
  std::vector<std::string> names;
  for (const auto& f : zr->Files)
    names.push_back(f.Name);
  // Sorted so that the comparison does not depend on the order of entries in the archive.
  std::sort(names.begin(), names.end());
  const std::string p = "example.invalid/r/sub@v1.0.0/";
  // Names are relative to sub, so sub/s.go becomes s.go. The root's other.go is left out, as is
  // later.go, which came after the tag. LICENSE comes from the repository root because sub has
  // none.
  EXPECT_EQ(names,
            (std::vector<std::string>{p + "LICENSE", p + "go.mod", p + "inner/i.go", p + "s.go"}));
  for (const auto& f : zr->Files)
    if (f.Name == p + "LICENSE")
      EXPECT_EQ(f.ReadAll().value, "the license\n");

  EXPECT_EQ(r->GoMod("v1.0").err.Error(), "version v1.0 is not canonical");
}

TEST_F(CodeRepoTest, MajorVersionGoModFiles) {
  GitRepo both, g;
  // Two go.mod files claim the same /v2 path, so the module's directory would be ambiguous and
  // Stat must refuse the version.
  both.Write("go.mod", "module example.invalid/m/v2\n");
  both.Write("v2/go.mod", "module example.invalid/m/v2\n");
  both.Commit();
  both.Tag("v2.0.0");
  auto [_, err] = both.Open("example.invalid/m", "example.invalid/m/v2")->Stat("v2.0.0");
  ASSERT_TRUE(err);
  EXPECT_NE(err.Error().find("example.invalid/m/go.mod and .../v2/go.mod both have .../v2 module "
                             "paths at revision v2.0.0"),
            std::string::npos)
      << err.Error();

  // Only v2/go.mod: the module lives in that directory.
  g.Write("go.mod", "module example.invalid/m\n");
  g.Write("v2/go.mod", "module example.invalid/m/v2\n");
  g.Write("v2/x.go", "package m\n");
  g.Commit();
  g.Tag("v2.1.0");
  auto r = g.Open("example.invalid/m", "example.invalid/m/v2");
  auto [info, err2] = r->Stat("v2.1.0");
  ASSERT_FALSE(err2) << err2.Error();
  EXPECT_EQ(info->Version, "v2.1.0");
  bytes::Buffer buf;
  ASSERT_FALSE(r->Zip(buf, "v2.1.0"));
  std::string data = buf.String();
  auto [zr, zerr] = zip::NewReader(data);
  ASSERT_FALSE(zerr);
  std::vector<std::string> names;
  for (const auto& f : zr->Files)
    names.push_back(f.Name);
  std::sort(names.begin(), names.end());
  // The directory v2 does not appear twice: v2/x.go is stored as x.go, and the /v2 in the prefix
  // is part of the module path.
  EXPECT_EQ(names, (std::vector<std::string>{"example.invalid/m/v2@v2.1.0/go.mod",
                                             "example.invalid/m/v2@v2.1.0/x.go"}));
}

TEST_F(CodeRepoTest, RetractedVersionsAreSkippedAsPseudoVersionBases) {
  GitRepo g;
  g.Write("go.mod", "module example.invalid/t\n");
  g.Commit();
  g.Tag("v1.0.6");
  g.Commit();
  g.Tag("v1.0.3");
  std::string head = g.Commit();
  // The retraction is declared only in the later v1.1.0, which head does not contain. Its range
  // covers v1.0.3 but stops short of v1.0.6.
  g.Write("go.mod", "module example.invalid/t\n\nretract [v1.0.0, v1.0.5]\n");
  g.Commit();
  g.Tag("v1.1.0");
  auto r = g.Open("example.invalid/t", "example.invalid/t");
  // The commit after the retracted v1.0.3 bases its pseudo-version on v1.0.6 instead.
  auto [info, err] = r->Stat(head);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(info->Version, "v1.0.7-0.20200103000000-" + head.substr(0, 12));
}

TEST_F(CodeRepoTest, ConstructionErrors) {
  // The repository stays without commits, since these errors depend on the paths alone.
  GitRepo g;
  auto [code, err] = codehost::NewRepo("git", "file://" + g.dir);
  ASSERT_FALSE(err);
  EXPECT_EQ(NewCodeRepo(code, "example.invalid/a", "example.invalid/b").err.Error(),
            "mismatched repo: found example.invalid/a for example.invalid/b");
  // Major versions 0 and 1 take no path suffix, so /v1 is not a valid ending.
  EXPECT_EQ(NewCodeRepo(code, "example.invalid/a", "example.invalid/a/v1").err.Error(),
            "invalid module path \"example.invalid/a/v1\"");
  EXPECT_EQ(NewCodeRepo(code, "example.invalid/a/", "example.invalid/a/v2").err.Error(),
            "repository rooted at example.invalid/a/ cannot contain module example.invalid/a/v2");
  EXPECT_EQ(LegacyGoMod("example.invalid/a"), "module example.invalid/a\n");
}

} // namespace
} // namespace modfetch
