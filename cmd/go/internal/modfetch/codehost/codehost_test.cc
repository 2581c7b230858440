// The code-host repositories over local repositories that testdata/mkrepos.sh makes with
// the real tools (reached through file:// remotes; a missing tool skips its tests), and over
// a fake runner for the answers no real repository gives.
#include "cmd/go/internal/modfetch/codehost/codehost.h"
#include "cmd/go/internal/modfetch/codehost/internal.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/archive/zip/zip.h"
#include "golib/io/io.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/regexp/regexp.h"
#include "golib/strings/strings.h"

#include "golib/internal/testenv/suite_temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace codehost {
namespace {

using namespace golib;

std::string Top() {
  static std::string* top = [] {
    const std::string& dir = testenv::SuiteTempDir("codehost-test-*");
    // The tools read their configuration and the user's name from here.
    os::Setenv("HOME", dir + "/home");
    os::Setenv("USER", "tester");
    os::Setenv("HGPLAIN", "1");
    os::MkdirAll(dir + "/home", 0777);
    cfg::GOMODCACHE = dir + "/modcache";
    return new std::string(dir);
  }();
  return *top;
}

// Makes a fresh repository of tool and gives its remote URL; "" when the tool is missing.
std::string MakeRepo(const std::string& tool) {
  if (exec::LookPath(tool).err)
    return "";
  static int n = 0;
  std::string dir = Top() + "/repos" + std::to_string(++n);
  os::MkdirAll(dir, 0777);
  auto cmd = exec::Command("bash", {CODEHOST_MKREPOS, tool, dir});
  auto [out, err] = cmd->Output();
  std::shared_ptr<const exec::ExitError> ee;
  EXPECT_FALSE(err) << tool << ": " << err.Error() << "\n"
                    << (errors::As(err, &ee) ? ee->Stderr : "");
  return std::string(strings::TrimSpace(out));
}

std::string GitOut(const std::string& remote, std::vector<std::string> args) {
  args.insert(args.begin(), {"-C", remote.substr(strlen("file://"))});
  auto [out, err] = exec::Command("git", args)->Output();
  EXPECT_FALSE(err) << err.Error();
  return std::string(strings::TrimSpace(out));
}

// Passes every command to the real runner and keeps its command line.
class Recorder final : public Runner {
public:
  Recorder() : real_(CurrentRunner()) { SetRunner(this); }
  ~Recorder() override { SetRunner(nullptr); }
  RunOutput Exec(const std::string& dir, io::Reader* stdin,
                 const std::vector<std::string>& cmdline) override {
    {
      std::lock_guard hold(mu_);
      lines_.push_back(strings::Join(cmdline, " "));
    }
    return real_.Exec(dir, stdin, cmdline);
  }
  std::vector<std::string> Take() {
    std::lock_guard hold(mu_);
    return std::exchange(lines_, {});
  }

private:
  Runner& real_;
  std::mutex mu_;
  std::vector<std::string> lines_;
};

bool Has(const std::vector<std::string>& lines, std::string_view line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What goes to standard error while it lives.
class CaptureStderr {
public:
  CaptureStderr() {
    path_ = Top() + "/stderr" + std::to_string(++n_);
    fflush(stderr);
    saved_ = dup(2);
    int fd = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CaptureStderr() { Text(); }
  std::string Text() {
    if (saved_ >= 0) {
      fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    return os::ReadFile(path_).value;
  }

private:
  static inline int n_ = 0;
  std::string path_;
  int saved_ = -1;
};

std::shared_ptr<Repo> Open(std::string_view vcs, std::string_view remote) {
  auto [repo, err] = NewRepo(vcs, remote);
  EXPECT_FALSE(err) << err.Error();
  return repo;
}

// The entries of a zip below its top directory, with their contents (directories left out).
std::map<std::string, std::string> ZipFiles(ReadCloser& rc, std::string* top = nullptr) {
  auto [data, err] = io::ReadAll(rc);
  EXPECT_FALSE(err);
  EXPECT_FALSE(rc.Close());
  auto [z, zerr] = zip::NewReader(data);
  EXPECT_FALSE(zerr) << zerr.Error();
  std::map<std::string, std::string> files;
  if (zerr)
    return files;
  for (const zip::File& f : z->Files) {
    auto cut = strings::Cut(f.Name, "/");
    EXPECT_TRUE(cut.found) << f.Name;
    if (top)
      *top = std::string(cut.before);
    if (strings::HasSuffix(f.Name, "/"))
      continue;
    files[std::string(cut.after)] = f.ReadAll().value;
  }
  return files;
}

TEST(Git, TagsLatestStat) {
  std::string remote = MakeRepo("git");
  if (remote.empty())
    GTEST_SKIP() << "git is missing";
  std::string c1 = GitOut(remote, {"rev-parse", "v1.0.0^{commit}"});
  std::string tagObject = GitOut(remote, {"rev-parse", "v1.0.0"});
  std::string c2 = GitOut(remote, {"rev-parse", "v1.1.0"});
  std::string c3 = GitOut(remote, {"rev-parse", "HEAD"});
  ASSERT_NE(c1, tagObject);
  Recorder rec;
  auto repo = Open("git", remote);

  EXPECT_EQ(repo->Tags("v").value, (std::vector<std::string>{"v1.0.0", "v1.1.0"}));
  EXPECT_EQ(repo->Tags("sub/").value, (std::vector<std::string>{"sub/v0.1.0"}));
  EXPECT_EQ(repo->Tags("x").value, std::vector<std::string>{});

  // The tag object's hash is replaced by the commit's: its prefix finds the tag.
  auto [byPrefix, perr] = repo->Stat(c1.substr(0, 7));
  ASSERT_FALSE(perr) << perr.Error();
  EXPECT_EQ(byPrefix->Name, c1);
  EXPECT_EQ(byPrefix->Version, c1);
  EXPECT_EQ(byPrefix->Short, c1.substr(0, 12));
  EXPECT_TRUE(Has(rec.Take(), "git fetch -f --depth=1 origin refs/tags/v1.0.0:refs/tags/v1.0.0"));

  struct Case {
    std::string rev, name, version;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {"v1.0.0", c1, "v1.0.0", {"v1.0.0"}},
      {"v1.1.0", c2, "v1.1.0", {"sub/v0.1.0", "v1.1.0"}},
      {"feature", c2, c2, {"sub/v0.1.0", "v1.1.0"}},
      {c3, c3, c3, {}},
      {c2.substr(0, 7), c2, c2, {"sub/v0.1.0", "v1.1.0"}},
  };
  for (const Case& c : cases) {
    auto [info, err] = repo->Stat(c.rev);
    ASSERT_FALSE(err) << c.rev << ": " << err.Error();
    EXPECT_EQ(info->Name, c.name) << c.rev;
    EXPECT_EQ(info->Version, c.version) << c.rev;
    EXPECT_EQ(info->Tags, c.tags) << c.rev;
  }
  auto [latest, lerr] = repo->Latest();
  ASSERT_FALSE(lerr) << lerr.Error();
  EXPECT_EQ(latest->Name, c3);
  EXPECT_EQ(latest->Time.Format(time::RFC3339), "2020-01-03T00:00:00Z");

  // A full hash no ref names is found after fetching everything; its prefix then locally.
  auto [old, oerr] = repo->Stat(c1);
  ASSERT_FALSE(oerr) << oerr.Error();
  EXPECT_EQ(old->Version, c1);
  EXPECT_EQ(old->Tags, std::vector<std::string>{"v1.0.0"});
  rec.Take();
  auto [unknown, uerr] = repo->Stat("v9.9.9");
  EXPECT_EQ(uerr.Error(), "unknown revision v9.9.9");
  EXPECT_TRUE(errors::Is(uerr, os::ErrNotExist));
}

TEST(Git, FetchesOnlyWhatIsNeeded) {
  std::string remote = MakeRepo("git");
  if (remote.empty())
    GTEST_SKIP() << "git is missing";
  std::string c1 = GitOut(remote, {"rev-parse", "v1.0.0^{commit}"});
  Recorder rec;
  auto repo = Open("git", remote);
  ASSERT_FALSE(repo->Stat("v1.1.0").err);
  std::vector<std::string> cmds = rec.Take();
  EXPECT_TRUE(Has(cmds, "git fetch -f --depth=1 origin refs/tags/v1.1.0:refs/tags/v1.1.0"));
  const std::string fetchAll =
      "git fetch -f origin refs/heads/*:refs/heads/* refs/tags/*:refs/tags/*";
  EXPECT_FALSE(Has(cmds, fetchAll));

  // The shallow copy does not show v1.0.0 below v1.1.0: the answer comes after a full fetch.
  auto [yes, err] = repo->DescendsFrom("v1.1.0", "v1.0.0");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_TRUE(yes);
  cmds = rec.Take();
  const std::string ask = "git merge-base --is-ancestor -- v1.0.0 v1.1.0";
  ASSERT_EQ(std::count(cmds.begin(), cmds.end(), ask), 2);
  EXPECT_TRUE(Has(cmds, fetchAll));
  EXPECT_TRUE(Has(cmds, "git fetch --unshallow -f origin"));

  auto [no, nerr] = repo->DescendsFrom("v1.0.0", "v1.1.0");
  ASSERT_FALSE(nerr) << nerr.Error();
  EXPECT_FALSE(no);
  auto [none, noneErr] = repo->DescendsFrom("v1.1.0", "v7.0.0");
  EXPECT_FALSE(noneErr);
  EXPECT_FALSE(none);
  EXPECT_FALSE(Has(rec.Take(), fetchAll));
}

TEST(Git, ReadFileReadZipRecentTag) {
  std::string remote = MakeRepo("git");
  if (remote.empty())
    GTEST_SKIP() << "git is missing";
  std::string c1 = GitOut(remote, {"rev-parse", "v1.0.0^{commit}"});
  std::string c3 = GitOut(remote, {"rev-parse", "HEAD"});
  auto repo = Open("git", remote);

  EXPECT_EQ(repo->ReadFile("v1.0.0", "sub/x.txt", MaxGoMod).value, "one\n");
  auto [missing, merr] = repo->ReadFile("v1.0.0", "nothing.txt", MaxGoMod);
  EXPECT_TRUE(errors::Is(merr, os::ErrNotExist)) << merr.Error();

  auto [z, zerr] = repo->ReadZip("v1.1.0", "", MaxZipFile);
  ASSERT_FALSE(zerr) << zerr.Error();
  std::string top;
  auto files = ZipFiles(*z, &top);
  EXPECT_EQ(top, "prefix");
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"go.mod", "module example.invalid/m\n"},
                                                       {"sub/x.txt", "two\n"}}));
  auto [zs, zserr] = repo->ReadZip("v1.1.0", "sub", MaxZipFile);
  ASSERT_FALSE(zserr) << zserr.Error();
  EXPECT_EQ(ZipFiles(*zs), (std::map<std::string, std::string>{{"sub/x.txt", "two\n"}}));
  auto [zn, znerr] = repo->ReadZip("v1.1.0", "nothing", MaxZipFile);
  EXPECT_TRUE(errors::Is(znerr, os::ErrNotExist)) << znerr.Error();
  WorkDirResult wd = WorkDir("git3", remote);
  ASSERT_FALSE(wd.err);
  EXPECT_EQ(os::ReadFile(wd.dir + "/info/attributes").value, "\n* -export-subst -export-ignore\n");

  auto all = [](std::string_view) { return true; };
  auto notV11 = [](std::string_view v) { return v != "v1.1.0"; };
  struct Case {
    std::string rev, prefix;
    std::function<bool(std::string_view)> allowed;
    std::string want;
  };
  const Case cases[] = {
      {c3, "", all, "v1.1.0"},         {c3, "", notV11, "v1.0.0"}, {c3, "", nullptr, "v1.1.0"},
      {c3, "sub/", all, "sub/v0.1.0"}, {c1, "sub/", all, ""},      {c1, "", all, "v1.0.0"},
  };
  for (const Case& c : cases) {
    auto [tag, err] = repo->RecentTag(c.rev, c.prefix, c.allowed);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(tag, c.want) << c.rev << " " << c.prefix;
  }
}

TEST(Git, RefusedRemotesAndRevisions) {
  const std::pair<const char*, const char*> remotes[] = {
      {"host.invalid:repo.git", "git remote cannot use host:path syntax"},
      {"/srv/repo.git", "git remote must not be local directory"},
  };
  for (auto [remote, want] : remotes) {
    auto [repo, err] = NewRepo("git", remote);
    ASSERT_TRUE(err) << remote;
    EXPECT_EQ(err.Error(), want);
    std::shared_ptr<const VCSError> ve;
    EXPECT_TRUE(errors::As(err, &ve));
  }

  // A revision the tool would read as an option never reaches it.
  for (const std::string tool : {"git", "fossil"}) {
    std::string remote = MakeRepo(tool);
    if (remote.empty())
      continue;
    auto repo = Open(tool, remote);
    Recorder rec;
    for (std::string rev : {"--output=" + Top() + "/written", std::string("-h")}) {
      auto [info, err] = repo->Stat(rev);
      EXPECT_EQ(err.Error(), "unknown revision " + rev) << tool;
      EXPECT_TRUE(errors::Is(err, os::ErrNotExist));
      EXPECT_TRUE(errors::Is(repo->ReadFile(rev, "go.mod", MaxGoMod).err, os::ErrNotExist));
      EXPECT_TRUE(repo->ReadZip(rev, "", MaxZipFile).err) << tool;
    }
    if (tool == "git")
      EXPECT_TRUE(repo->DescendsFrom("v1.0.0", "--output=x").err);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{}) << tool;
    EXPECT_TRUE(os::Stat(Top() + "/written").err);
  }
}

// The table's listing patterns on the tools' listings, without the tools: hg names one tag
// or branch a line and "tip" is never read locally, svn's directories lose their slash,
// bzr's first field of a line that starts with one counts and its "revno:-N" revisions are not
// local, fossil's tags are not read yet.
TEST(VCSTable, Listings) {
  struct {
    const char* tool;
    const char* tags;
    const char* branches;
    std::vector<std::string> wantTags, wantBranches;
  } cases[] = {
      {"hg",
       "tip\nv1.0.0\nv1 with blank\n",
       "default\ntip\n",
       {"v1.0.0", "v1 with blank"},
       {"default"}},
      {"svn", "v1.0.0/\n\nv1.1.0\n", "x\n", {"v1.0.0", "v1.1.0"}, {}},
      {"bzr", "v1.0.0               1\nrevno:-1 2\n  indented 3\n", "", {"v1.0.0"}, {}},
      {"fossil", "v1.0.0\n", "", {}, {}},
  };
  for (const auto& c : cases) {
    vcsListing got = vcsListed(c.tool, c.tags, c.branches);
    EXPECT_EQ(got.tags, c.wantTags) << c.tool;
    EXPECT_EQ(got.branches, c.wantBranches) << c.tool;
  }
}

struct ToolCase {
  std::string tool, rev;
  std::vector<std::string> tags;
  std::string name, shortName, version; // "" in name: a hash of 40 digits
};
const ToolCase toolCases[] = {
    {"hg", "v1.0.0", {"v1.0.0"}, "", "", "v1.0.0"},
    {"svn", "2", {"v1.0.0"}, "2", "000000000002", "2"},
    {"bzr", "v1.0.0", {"v1.0.0"}, "1", "000000000001", "v1.0.0"},
    // fossil tags are not listed: the table's pattern matches nothing.
    {"fossil", "v1.0.0", {}, "", "", "v1.0.0"},
};

class VCS : public ::testing::TestWithParam<ToolCase> {};

TEST_P(VCS, ThroughTheTable) {
  const ToolCase& c = GetParam();
  std::string remote = MakeRepo(c.tool);
  if (remote.empty())
    GTEST_SKIP() << c.tool << " is missing (scripts/install-deps installs it)";
  auto hex40 = regexp::MustCompile("^[0-9a-f]{40}$");
  auto repo = Open(c.tool, remote);
  ASSERT_TRUE(repo);
  EXPECT_EQ(repo->Tags("").value, c.tags);
  EXPECT_EQ(repo->Tags("w").value, std::vector<std::string>{});

  auto [info, err] = repo->Stat(c.rev);
  ASSERT_FALSE(err) << err.Error();
  if (c.name.empty()) {
    EXPECT_TRUE(hex40->MatchString(info->Name)) << info->Name;
    EXPECT_EQ(info->Short, info->Name.substr(0, 12));
  } else {
    EXPECT_EQ(info->Name, c.name);
    EXPECT_EQ(info->Short, c.shortName);
  }
  EXPECT_EQ(info->Version, c.version);
  if (c.tool == "hg")
    EXPECT_EQ(info->Time.Format(time::RFC3339), "2020-01-01T00:00:00Z");

  auto [latest, lerr] = repo->Latest();
  ASSERT_FALSE(lerr) << lerr.Error();
  EXPECT_NE(latest->Name, info->Name);

  EXPECT_EQ(repo->ReadFile(c.rev, "sub/x.txt", MaxGoMod).value, "one\n");
  EXPECT_TRUE(errors::Is(repo->ReadFile(c.rev, "nothing.txt", MaxGoMod).err, os::ErrNotExist));

  auto [z, zerr] = repo->ReadZip(c.rev, "", MaxZipFile);
  ASSERT_FALSE(zerr) << zerr.Error();
  auto files = ZipFiles(*z);
  EXPECT_EQ(files["go.mod"], "module example.invalid/m\n");
  EXPECT_EQ(files["sub/x.txt"], "one\n");

  auto [tag, terr] = repo->RecentTag(c.rev, "", nullptr);
  EXPECT_EQ(terr.Error(), "RecentTag not implemented");
  auto [yes, derr] = repo->DescendsFrom(c.rev, "v1.0.0");
  EXPECT_EQ(derr.Error(), "DescendsFrom not implemented");
  std::shared_ptr<const VCSError> ve;
  EXPECT_TRUE(errors::As(derr, &ve));
}

INSTANTIATE_TEST_SUITE_P(Tools, VCS, ::testing::ValuesIn(toolCases),
                         [](const auto& info) { return info.param.tool; });

// Answers commands from a table of handlers keyed by the program and its first argument
// after any "-c key=value" pairs.
class FakeRunner final : public Runner {
public:
  using Handler =
      std::function<RunOutput(const std::string& dir, const std::vector<std::string>& cmdline)>;
  FakeRunner() { SetRunner(this); }
  ~FakeRunner() override { SetRunner(nullptr); }
  std::map<std::string, Handler> handlers;
  std::vector<std::string> seen;

  RunOutput Exec(const std::string& dir, io::Reader*,
                 const std::vector<std::string>& cmdline) override {
    seen.push_back(strings::Join(cmdline, " "));
    size_t i = 1;
    while (i + 1 < cmdline.size() && cmdline[i] == "-c")
      i += 2;
    auto it = handlers.find(cmdline[0] + " " + (i < cmdline.size() ? cmdline[i] : ""));
    if (it == handlers.end())
      return {"", "", Failed(128)};
    return it->second(dir, cmdline);
  }
  static error Failed(int status) {
    return MakeError<exec::ExitError>(exec::ProcessState(status << 8));
  }
};

RunOutput OK(std::string out = "") {
  return {std::move(out), "", nullptr};
}

TEST(FakeGit, RefsSharingAHashPrefix) {
  Top();
  FakeRunner fake;
  bool fetched = false;
  const std::string a = "abcdef1" + std::string(33, '1');
  const std::string b = "abcdef1" + std::string(33, '2');
  fake.handlers["git init"] = [](auto&, auto&) { return OK(); };
  fake.handlers["git remote"] = [](auto&, auto&) { return OK(); };
  fake.handlers["git tag"] = [](auto&, auto&) { return OK(); };
  fake.handlers["git ls-remote"] = [&](auto&, auto&) {
    return OK(a + "\trefs/heads/one\n" + b + "\trefs/tags/two\n" + a + "\trefs/tags/v1\n" + a +
              "\tHEAD\n");
  };
  fake.handlers["git fetch"] = [&](auto&, auto&) {
    fetched = true;
    return OK();
  };
  fake.handlers["git log"] = [&](auto&, auto&) -> RunOutput {
    if (!fetched)
      return {"", "", FakeRunner::Failed(128)};
    return OK(a + " 1577836800 HEAD -> one, tag: v1");
  };
  auto repo = Open("git", "https://fake.invalid/shared-prefix");
  auto [info, err] = repo->Stat("abcdef1");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "ambiguous revision abcdef1");

  // One hash under several names: the smallest name is fetched.
  auto [one, oerr] = repo->Stat(a.substr(0, 10));
  ASSERT_FALSE(oerr) << oerr.Error();
  EXPECT_EQ(one->Name, a);
  EXPECT_EQ(one->Tags, std::vector<std::string>{"v1"});
  EXPECT_TRUE(Has(fake.seen, "git fetch -f --depth=1 origin HEAD:refs/dummy") ||
              Has(fake.seen, "git fetch -f --depth=1 origin " + a + ":refs/dummy"))
      << strings::Join(fake.seen, "\n");
}

TEST(FakeGit, PrivateRepositoryHelp) {
  Top();
  FakeRunner fake;
  fake.handlers["git init"] = [](auto&, auto&) { return OK(); };
  fake.handlers["git remote"] = [](auto&, auto&) { return OK(); };
  fake.handlers["git ls-remote"] = [](auto&, auto&) -> RunOutput {
    return {"",
            "fatal: could not read Username for 'ssh://fake.invalid': terminal prompts "
            "disabled\n",
            FakeRunner::Failed(128)};
  };
  auto repo = Open("git", "ssh://fake.invalid/private");
  auto [tags, err] = repo->Tags("");
  ASSERT_TRUE(err);
  std::shared_ptr<const RunError> re;
  ASSERT_TRUE(errors::As(err, &re));
  EXPECT_TRUE(strings::HasPrefix(re->HelpText, "Confirm the import path was entered correctly.\n"));
  EXPECT_TRUE(
      strings::HasPrefix(err.Error(), "git ls-remote -q origin in " +
                                          WorkDir("git3", "ssh://fake.invalid/private").dir +
                                          ": exit status 128:\n\tfatal: could not read "
                                          "Username"))
      << err.Error();
}

TEST(FakeSvn, ExportDisagreesWithListing) {
  Top();
  const std::string listing = "<list path=\"svn://fake.invalid/x\">\n"
                              "<entry kind=\"dir\"><name>d</name></entry>\n"
                              "<entry kind=\"file\"><name>a.txt</name><size>2</size></entry>\n"
                              "<entry kind=\"file\"><name>d/b.txt</name><size>3</size></entry>\n"
                              "</list>\n";
  struct Case {
    std::string name;
    std::string list;
    std::map<std::string, std::string> exported;
    std::string want;
  };
  const Case cases[] = {
      {"dropped",
       listing,
       {{"a.txt", "a\n"}},
       "file reported by 'svn list', but not written by 'svn export': d/b.txt"},
      {"resized",
       listing,
       {{"a.txt", "a\n"}, {"d/b.txt", "bbbb"}},
       "file size differs between 'svn list' and 'svn export': file d/b.txt listed as 3 bytes, "
       "but exported as 4 bytes"},
      {"escaping",
       "<list><entry kind=\"file\"><name>../../x</name><size>1</size></entry></list>",
       {},
       "unexpected response from svn list --xml: invalid file name \"../../x\"\n"},
      {"fine", listing, {{"a.txt", "a\n"}, {"d/b.txt", "bb\n"}}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    FakeRunner fake;
    fake.handlers["svn list"] = [&](auto&, auto&) { return OK(c.list); };
    fake.handlers["svn export"] = [&](auto&, const std::vector<std::string>& cmdline) {
      const std::string& target = cmdline.back();
      for (const auto& [name, data] : c.exported) {
        os::MkdirAll(filepath::Dir(target + "/" + name), 0777);
        os::WriteFile(target + "/" + name, data, 0666);
      }
      return OK();
    };
    auto repo = Open("svn", "svn://fake.invalid/x" + std::to_string(++n));
    auto [z, err] = repo->ReadZip("5", "", MaxZipFile);
    if (c.want.empty()) {
      ASSERT_FALSE(err) << err.Error();
      std::string top;
      EXPECT_EQ(ZipFiles(*z, &top),
                (std::map<std::string, std::string>{{"a.txt", "a\n"}, {"d/b.txt", "bb\n"}}));
      EXPECT_EQ(top, "x4");
      continue;
    }
    ASSERT_TRUE(err) << c.name;
    EXPECT_TRUE(strings::HasPrefix(err.Error(), c.want)) << c.name << ": " << err.Error();
  }
  // The limit counts the encoded zip.
  FakeRunner fake;
  fake.handlers["svn list"] = [&](auto&, auto&) { return OK(listing); };
  fake.handlers["svn export"] = [&](auto&, const std::vector<std::string>& cmdline) {
    os::MkdirAll(cmdline.back() + "/d", 0777);
    os::WriteFile(cmdline.back() + "/a.txt", "a\n", 0666);
    os::WriteFile(cmdline.back() + "/d/b.txt", "bb\n", 0666);
    return OK();
  };
  auto repo = Open("svn", "svn://fake.invalid/limited");
  EXPECT_EQ(repo->ReadZip("5", "", 10).err.Error(), "ReadZip: encoded file exceeds allowed size");
}

TEST(Parsers, ErrorsOfToolOutput) {
  struct Case {
    std::string vcs, out, want;
  };
  const std::string h40(40, 'a');
  const Case cases[] = {
      {"hg", "abc 12", "unexpected response from hg log: \"abc 12\""},
      {"hg", "abc x 0", "invalid time from hg log: \"abc x 0\""},
      {"bzr", "revno: x\n", "unexpected revno from bzr log: \"revno: x\""},
      {"bzr", "timestamp: Sun 2020\n",
       "unexpected timestamp from bzr log: \"timestamp: Sun 2020\""},
      {"bzr", "revno: 3\nmessage:\n  x\ntimestamp: Sun 2020-01-01 00:00:00 +0000\n",
       "unexpected response from bzr log: "},
      {"fossil", "hash: " + std::string(64, 'a') + " 2020-01-01 00:00:00 UTC\n",
       "unexpected response from fossil info: "},
      {"fossil", "comment: none\n", "unexpected response from fossil info: "},
      {"svn", "<log><logentry revision=\"x\"><date>2020-01-01T00:00:00Z</date></logentry></log>",
       "unexpected response from svn log --xml: "},
      {"svn", "<log>", "unexpected response from svn log --xml: "},
  };
  for (const Case& c : cases) {
    auto [info, err] = parseStat(c.vcs, "r", c.out);
    ASSERT_TRUE(err) << c.vcs << " " << c.out;
    EXPECT_TRUE(strings::HasPrefix(err.Error(), c.want)) << err.Error();
  }
  auto [b, berr] = parseStat("bzr", "r",
                             "-----\nrevno: 7 [merge]\ntags: v1\nbranch nick: x\n"
                             "timestamp: Sun 2020-01-05 10:00:00 +0200\nmessage:\n  m\n");
  ASSERT_FALSE(berr) << berr.Error();
  EXPECT_EQ(b->Name, "7");
  EXPECT_EQ(b->Time.Format(time::RFC3339), "2020-01-05T08:00:00Z");
  auto [g, gerr] = parseGitLog("v1", h40 + " 1577836800 HEAD -> main, tag: v2, tag: v1, origin");
  ASSERT_FALSE(gerr);
  EXPECT_EQ(g->Tags, (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ(g->Version, "v1");
  EXPECT_EQ(parseGitLog("v1", h40).err.Error(),
            "unexpected response from git log: \"" + h40 + "\"");
}

TEST(WorkDir, KeysAndTrace) {
  Top();
  WorkDirResult a = WorkDir("t", "a");
  ASSERT_FALSE(a.err) << a.err.Error();
  EXPECT_EQ(a.lockfile, a.dir + ".lock");
  EXPECT_EQ(filepath::Dir(a.dir), cfg::GOMODCACHE + "/cache/vcs");
  EXPECT_EQ(WorkDir("t", "a").dir, a.dir);
  ASSERT_FALSE(os::WriteFile(a.dir + ".info", "t:other\n", 0666));
  WorkDirResult bad = WorkDir("t", "a");
  EXPECT_EQ(bad.err.Error(),
            a.dir + ".info exists with wrong content (have \"t:other\" want \"t:a\")");
  EXPECT_EQ(WorkDir("t:x", "a").err.Error(), "codehost.WorkDir: type cannot contain colon");

  cfg::BuildX = true;
  std::string text;
  WorkDirResult b;
  {
    CaptureStderr capture;
    b = WorkDir("t", "b");
    WorkDir("t", "b");
    text = capture.Text();
  }
  cfg::BuildX = false;
  ASSERT_FALSE(b.err);
  std::string parent = cfg::GOMODCACHE + "/cache/vcs";
  EXPECT_EQ(text, "mkdir -p " + parent + " # t b\n# lock " + b.lockfile + "mkdir -p " + b.dir +
                      " # t b\nmkdir -p " + parent + " # t b\n# lock " + b.lockfile + "# " + b.dir +
                      " for t b\n");

  std::string saved = cfg::GOMODCACHE;
  cfg::GOMODCACHE = "";
  EXPECT_EQ(WorkDir("t", "c").err.Error(), "neither GOPATH nor GOMODCACHE are set");
  cfg::GOMODCACHE = saved;
}

TEST(Run, TraceQuotingAndErrors) {
  std::string dir = Top();
  cfg::BuildX = true;
  std::string text;
  {
    CaptureStderr capture;
    auto [out, err] = codehost::Run(dir, {"echo", "plain", "a b", "it's \"$x\"", "$y", "*", "",
                                          "https://user:pw@host.invalid/r"});
    EXPECT_FALSE(err);
    EXPECT_EQ(out, "plain a b it's \"$x\" $y *  https://user:pw@host.invalid/r\n");
    text = capture.Text();
  }
  cfg::BuildX = false;
  std::string line = "cd " + dir +
                     "; echo plain 'a b' \"it's \\\"\\$x\\\"\" '$y' '*'  "
                     "https://user:xxxxx@host.invalid/r";
  auto lines = strings::Split(text, "\n");
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], line);
  EXPECT_TRUE(regexp::MustCompile(R"(^\d+\.\d{3}s # )")->MatchString(lines[1])) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].find('#') + 2), line);

  auto [out, err] =
      codehost::Run(dir, {"sh", "-c", "echo partial; echo oops >&2; echo more >&2; exit 3"});
  EXPECT_EQ(out, "partial\n");
  EXPECT_EQ(err.Error(), "sh -c echo partial; echo oops >&2; echo more >&2; exit 3 in " + dir +
                             ": exit status 3:\n\toops\n\tmore");
}

TEST(RunDeathTest, TestHookForbidsTools) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        os::Setenv("TESTGOVCS", "panic");
        codehost::Run("", {"git", "version"});
      },
      "use of vcs: \\[git version\\]");
}

TEST(Helpers, HexAndShort) {
  const std::string h40 = "0123456789abcdef0123456789abcdef01234567";
  EXPECT_TRUE(AllHex(h40));
  EXPECT_FALSE(AllHex("0123X"));
  EXPECT_FALSE(AllHex("ABCDEF"));
  EXPECT_EQ(ShortenSHA1(h40), "0123456789ab");
  EXPECT_EQ(ShortenSHA1(h40 + "0"), h40 + "0");
  EXPECT_EQ(ShortenSHA1("v1.2.3"), "v1.2.3");
}

} // namespace
} // namespace codehost
