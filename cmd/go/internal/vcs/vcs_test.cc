// Import-path roots of known sites (no network), go-import meta-tag pages, GOVCS rules, and
// checkouts made with the real tools (each tool's cases skip without it): enclosing
// checkouts, their state and their origin.
#include "cmd/go/internal/vcs/vcs.h"

#include "cmd/go/internal/cfg/settings.h"
#include "golib/bytes/bytes.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace vcs {
namespace {

using namespace golib;
namespace s = cfg::settings;

// Gives a nil error a printable text, so one string comparison covers both outcomes and a missing
// error shows as "<nil>" in the failure message instead of being dereferenced.
std::string Err(const error& e) {
  return e ? e.Error() : "<nil>";
}

// Resolves paths by pattern alone. Refusals that come from GOVCS are decided by the process's own
// configuration here, not by one built in the test, so the bzr, svn and fossil rows hold only
// while the default rules are in force.
TEST(KnownSites, RootsAndRefusals) {
  std::string git(s::GitHostingSite);
  struct Case {
    std::string path, root, repo, err;
  } cases[] = {
      {git + "/o/r/sub/pkg", git + "/o/r", "https://" + git + "/o/r", ""},
      {std::string(s::HgHostingSite) + "/o/r", std::string(s::HgHostingSite) + "/o/r",
       "https://" + std::string(s::HgHostingSite) + "/o/r", ""},
      {std::string(s::ApacheHostingSite) + "/name.git/x",
       std::string(s::ApacheHostingSite) + "/name.git",
       "https://" + std::string(s::ApacheHostingSite) + "/name.git", ""},
      // The default rules allow only git and hg for public paths.
      {std::string(s::FossilHostingSite) + "/user/u1/repository/r", "", "",
       "GOVCS disallows using fossil for public " + std::string(s::FossilHostingSite) +
           "/user/u1/repository/r; see 'go help vcs'"},
      // Any other host: the general pattern, whose root ends in the tool's suffix.
      {"host.example/r/s.bzr/pkg", "", "",
       "GOVCS disallows using bzr for public host.example/r/s.bzr; see 'go help vcs'"},
      {"host.example/r/s.svn", "", "",
       "GOVCS disallows using svn for public host.example/r/s.svn; see 'go help vcs'"},
      {git + "/o/r.git", "", "", "invalid version control suffix in " + git + "/ path"},
      {std::string(s::HubHostingSite) + "/git/o/r.hg/x", "", "",
       "invalid version control suffix in " + std::string(s::HubHostingSite) + "/ path"},
      {git + "/o", "", "", "invalid " + git + " import path \"" + git + "/o\""},
      {std::string(s::ReservedTestDomain) + "/m", "", "",
       std::string(s::ReservedTestDomainMessage)},
      {std::string(s::ReservedTestHost), "", "", std::string(s::ReservedTestHostMessage)},
      {"https://x", "", "", "\"https://\" not allowed in import path"},
  };
  for (const auto& c : cases) {
    auto [rr, err] = RepoRootForImportPath(c.path, IgnoreMod, web::SecureOnly);
    // A row with an error text checks nothing else, which is why its root and repo stay empty. The
    // comparison is exact, so a change of wording in a refusal fails here.
    if (!c.err.empty()) {
      EXPECT_EQ(Err(err), c.err) << c.path;
      continue;
    }
    // Stops before rr is used, since a failed lookup need not leave a RepoRoot to point to.
    ASSERT_FALSE(err) << c.path << ": " << err.Error();
    EXPECT_EQ(rr->Root, c.root);
    EXPECT_EQ(rr->Repo, c.repo);
    EXPECT_FALSE(rr->IsCustom);
  }
}

// The tools' tag listings read through their own tag commands' patterns: one tag per line,
// the first field, or for git the name under tags/ or origin/ at the end of a line.
TEST(ToolTable, TagPatterns) {
  // The tags column is the combined result of all of a tool's tag commands run over the same text.
  // For git, refs/heads/x gives nothing and "v1 trailing" fails because the name must end the
  // line. For bzr the indented line has no first field at its start. For fossil the piece after
  // the last newline is empty and still matches, hence the final "".
  struct Case {
    std::string tool, out;
    std::vector<std::string> tags;
  } cases[] = {
      {"git",
       "abc refs/tags/v1.0.0\ndef refs/remotes/origin/main\n0 refs/heads/x\n",
       {"v1.0.0", "main"}},
      {"git", "abc refs/tags/v1 trailing\n", {}},
      // hg reads its tags and then its branches, each with the same pattern.
      {"hg", "tip   3:abc\nv1.0.0   2:def\n", {"tip", "v1.0.0", "tip", "v1.0.0"}},
      {"bzr", "v1.0.0   1\n  indented 2\n", {"v1.0.0"}},
      {"fossil", "v1\nv2\n", {"v1", "v2", ""}},
  };
  for (const Case& c : cases) {
    const Cmd* tool = ByCmd(c.tool);
    ASSERT_TRUE(tool) << c.tool;
    std::vector<std::string> tags;
    // Every pattern reads the same sample, so a tool with two tag commands reports each name
    // twice: hg gives tip and v1.0.0, then both again. Adding or reordering a tool's tag commands
    // changes the expected lists.
    for (const tagCmd& tc : tool->TagCmd)
      for (const std::string& t : tagsInOutput(tc, c.out))
        tags.push_back(t);
    EXPECT_EQ(tags, c.tags) << c.tool << ": " << c.out;
  }
  const Cmd& git = *ByCmd("git");
  // Guards the index 0 used below. Unlike the listing patterns, the lookup pattern keeps the part
  // before the name, giving "tags/v1" or "origin/v1" where a listing gives "v1", so a tag and a
  // remote branch of one name stay distinct.
  ASSERT_EQ(git.TagLookupCmd.size(), 1u);
  EXPECT_EQ(tagLookedUp(git.TagLookupCmd[0], "abc refs/remotes/origin/v1\n"), "origin/v1");
  EXPECT_EQ(tagLookedUp(git.TagLookupCmd[0], "abc refs/tags/v1\n"), "tags/v1");
  EXPECT_EQ(tagLookedUp(git.TagLookupCmd[0], "abc refs/heads/v1\n"), std::nullopt);
}

TEST(MetaTags, ModesAndMatching) {
  // Three tags here are complete: git and mod for the same prefix, and hg for another. The
  // upper-case one must be read like the rest, "too few" has two fields instead of three and is
  // skipped, and the last lies in the body, where reading has already ended.
  const std::string page = R"(<!DOCTYPE html><html><head>
<meta name="go-import" content="example.invalid/m git https://git.example.invalid/m">
<META NAME="go-import" CONTENT="example.invalid/m mod https://proxy.example.invalid">
<meta name="go-import" content="example.invalid/other hg https://hg.example.invalid/o">
<meta name="go-import" content="too few">
</head><body><meta name="go-import" content="example.invalid/late git https://x">)";
  // Reading uses up the buffer, so each mode gets a new one filled from the page.
  auto parse = [&](ModuleMode mode) {
    bytes::Buffer b(page);
    auto [list, err] = parseMetaGoImports(b, mode);
    EXPECT_FALSE(err) << err.Error();
    return list;
  };
  // Two of the three complete tags remain and the mod one moves to the front, although the git tag
  // for the same prefix comes first on the page.
  auto prefer = parse(PreferMod);
  ASSERT_EQ(prefer.size(), 2u);
  EXPECT_EQ(prefer[0].VCS, "mod");
  EXPECT_EQ(matchGoImport(prefer, "example.invalid/m/pkg").value.VCS, "mod");
  // With mod tags left out, the git and hg entries remain in page order, and the mismatch text
  // below names their prefixes in that order.
  auto ignore = parse(IgnoreMod);
  ASSERT_EQ(ignore.size(), 2u);
  EXPECT_EQ(matchGoImport(ignore, "example.invalid/m/pkg").value.RepoRoot,
            "https://git.example.invalid/m");
  EXPECT_EQ(Err(matchGoImport(ignore, "example.invalid/none").err),
            "meta tag example.invalid/m did not match import path example.invalid/none, meta tag "
            "example.invalid/other did not match import path example.invalid/none");
  // Two identical entries still count as an ambiguous match; they are not merged into one.
  std::vector<metaImport> twice = {ignore[0], ignore[0]};
  EXPECT_EQ(Err(matchGoImport(twice, "example.invalid/m").err),
            "multiple meta tags match import path \"example.invalid/m\"");

  bytes::Buffer latin(R"(<?xml version="1.0" encoding="iso-8859-1"?><html><head>)");
  auto [_, err] = parseMetaGoImports(latin, IgnoreMod);
  EXPECT_NE(Err(err).find("can't decode XML document using charset \"iso-8859-1\""),
            std::string::npos)
      << Err(err);
}

// An empty err means the text must parse. The first row is refused because the first matching rule
// decides, so a second rule for "a" could never be reached. A blank value is accepted, unlike an
// empty entry between commas, and the blank after a comma is not part of the pattern.
TEST(GOVCS, Parsing) {
  struct Case {
    std::string in, err;
  } cases[] = {
      {"a:git,a:hg", "unreachable pattern in GOVCS: \"a:hg\" after \"a:git\""},
      {"a:git,,b:hg", "empty entry in GOVCS"},
      {"a", "malformed entry in GOVCS (missing colon): \"a\""},
      {":git", "empty pattern in GOVCS: \":git\""},
      {"a:", "empty VCS list in GOVCS: \"a:\""},
      {"./x:git", "relative pattern not allowed in GOVCS: \"./x\""},
      {"..:git", "relative pattern not allowed in GOVCS: \"..\""},
      {"a:git||hg", "empty VCS name in GOVCS: \"a:git||hg\""},
      {"  ", ""},
      {"example.invalid:svn, private:all", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseGOVCS(c.in).err ? parseGOVCS(c.in).err.Error() : "", c.err) << c.in;
}

TEST(GOVCS, RulesBeforeDefaults) {
  auto [config, err] = parseGOVCS("*.svnonly.example:svn,nothing.example:none");
  ASSERT_FALSE(err);
  // The defaults go after the parsed rules, as in the process's configuration. Placed first,
  // "public" would match a.svnonly.example/r and allow git, and the specific rule would never be
  // consulted.
  config.rules.push_back({"private", {"all"}});
  config.rules.push_back({"public", {"git", "hg"}});
  const Cmd& git = *ByCmd("git");
  const Cmd& svn = *ByCmd("svn");
  const Cmd& bzr = *ByCmd("bzr");
  EXPECT_EQ(Err(checkGOVCS(config, git, "a.svnonly.example/r", "")),
            "GOVCS disallows using git for public a.svnonly.example/r; see 'go help vcs'");
  EXPECT_FALSE(checkGOVCS(config, svn, "a.svnonly.example/r", ""));
  EXPECT_FALSE(checkGOVCS(config, git, "other.example/r", ""));
  EXPECT_EQ(Err(checkGOVCS(config, svn, "other.example/r", "")),
            "GOVCS disallows using svn for public other.example/r; see 'go help vcs'");
  // The goprivate argument matches this root, so the "private" rule applies and allows bzr, which
  // the "public" rule would refuse.
  EXPECT_FALSE(checkGOVCS(config, bzr, "corp.example/r", "corp.example"));
  // "none" ends the search with a refusal; it does not fall through to the "public" rule, which
  // allows git. The mod pseudo-tool passes for the same root because the rules do not apply to it.
  EXPECT_EQ(Err(checkGOVCS(config, git, "nothing.example/r", "")),
            "GOVCS disallows using git for public nothing.example/r; see 'go help vcs'");
  EXPECT_FALSE(checkGOVCS(config, Mod, "nothing.example/r", ""));
}

// A checkout of tool made in dir with one commit; false when the tool is missing.
bool Checkout(const std::string& tool, const std::string& dir) {
  // Callers take false as a reason to skip. A tool that is present but fails its script also
  // returns false, after the expectation below has recorded a failure.
  if (exec::LookPath(tool).err)
    return false;
  os::MkdirAll(dir, 0777);
  // Git and hg commit at the fixed second 1577836800, which the Status test compares exactly. Git
  // keeps author and committer times apart, so both are set. Bzr and fossil commit at the current
  // time. Git and hg get their user on the command line, the others from the environment set by
  // the fixture.
  std::string script;
  if (tool == "git")
    script = "git init -q && echo a > f && git add f && GIT_COMMITTER_DATE=2020-01-01T00:00:00Z "
             "git -c user.name=t -c user.email=t@x commit -q -m m --date 2020-01-01T00:00:00Z";
  else if (tool == "hg")
    script = "hg init && echo a > f && hg add -q f && hg commit -q -u t -m m -d '1577836800 0'";
  else if (tool == "bzr")
    script = "bzr init -q && echo a > f && bzr add -q f && bzr commit -q -m m";
  else if (tool == "fossil") // the repository file lies beside the checkout
    script = "fossil init '" + dir + ".fossil' >/dev/null && fossil open '" + dir +
             ".fossil' >/dev/null && echo a > f && fossil add f >/dev/null && fossil commit -m m "
             ">/dev/null";
  auto cmd = exec::Command("bash", {"-c", script});
  cmd->Dir = dir;
  auto [out, err] = cmd->CombinedOutput();
  EXPECT_FALSE(err) << tool << ": " << out;
  return !err;
}

// Each test gets its own directory, which also serves as HOME, so the developer's tool settings
// are not read and one test's checkouts cannot enclose another's. The user and mail variables give
// the tools an identity to commit with.
class Checkouts : public ::testing::Test {
protected:
  void SetUp() override {
    auto [d, err] = os::MkdirTemp("", "vcs-test-*");
    ASSERT_FALSE(err);
    top = d;
    os::Setenv("HOME", top);
    os::Setenv("HGPLAIN", "1");
    os::Setenv("USER", "tester");
    os::Setenv("BRZ_EMAIL", "tester <t@example.invalid>");
    os::Setenv("BZR_EMAIL", "tester <t@example.invalid>");
  }
  void TearDown() override { os::RemoveAll(top); }
  std::string top;
};

TEST_F(Checkouts, FromDirNesting) {
  if (!Checkout("git", top + "/outer") || !Checkout("git", top + "/outer/inner"))
    GTEST_SKIP() << "git is missing";
  os::MkdirAll(top + "/outer/inner/pkg", 0777);
  // The search climbs from pkg, which has no checkout of its own, to inner. The further git
  // checkout in outer is no error, even without nesting, because both are git.
  auto r = FromDir(top + "/outer/inner/pkg", top, false);
  ASSERT_FALSE(r.err) << r.err.Error();
  EXPECT_EQ(r.repoDir, top + "/outer/inner");
  EXPECT_EQ(r.cmd->Cmd, "git");
  if (!Checkout("hg", top + "/outer/hgrepo"))
    return;
  auto bad = FromDir(top + "/outer/hgrepo", top, false);
  EXPECT_EQ(Err(bad.err), "directory \"" + top + "/outer/hgrepo\" uses hg, but parent \"" + top +
                              "/outer\" uses git");
  // With nesting allowed the nearest checkout wins and the git one above it is ignored.
  EXPECT_EQ(FromDir(top + "/outer/hgrepo", top, true).cmd->Cmd, "hg");
  EXPECT_EQ(Err(CheckNested(*ByCmd("hg"), top + "/outer/hgrepo", top)), Err(bad.err));
  EXPECT_EQ(Err(FromDir("/tmp", top, false).err),
            "directory \"/tmp\" is outside source root \"" + top + "\"");
  // With no source root the climb is not bounded by top, so this expects no checkout in any
  // directory above the temporary one. The error must match ErrNotExist, which lets callers treat
  // it as a plain absence.
  auto none = FromDir(top, "", false);
  EXPECT_TRUE(errors::Is(none.err, os::ErrNotExist)) << Err(none.err);
}

TEST_F(Checkouts, Status) {
  for (std::string tool : {"git", "hg", "bzr", "fossil"}) {
    std::string dir = top + "/" + tool;
    if (!Checkout(tool, dir))
      continue;
    // Status is a stored function, not a method, so the tool has to be passed to it explicitly.
    const Cmd& c = *ByCmd(tool);
    auto [st, err] = c.Status(c, dir);
    ASSERT_FALSE(err) << tool << ": " << err.Error();
    EXPECT_FALSE(st.Revision.empty()) << tool;
    EXPECT_FALSE(st.Uncommitted) << tool;
    if (tool == "git" || tool == "hg")
      EXPECT_EQ(st.CommitTime.Unix(), 1577836800) << tool;
    else
      EXPECT_GT(st.CommitTime.Unix(), 1577836800) << tool;
    // Overwrites the tracked file. The new text also differs in length, 8 bytes against 2, so a
    // tool that compares size and time notices the change even within the same second.
    ASSERT_FALSE(os::WriteFile(dir + "/f", "changed\n", 0644));
    EXPECT_TRUE(c.Status(c, dir).value.Uncommitted) << tool;
  }
}

TEST_F(Checkouts, CreateDownloadTagsTagSync) {
  for (std::string tool : {"git", "hg", "fossil"}) {
    std::string origin = top + "/origin-" + tool;
    if (!Checkout(tool, origin))
      continue;
    SCOPED_TRACE(tool);
    // The tag is made before the copy, so Create already brings it along. Tagging in hg makes a
    // commit of its own, which is why it needs a user.
    auto cmd =
        exec::Command("bash", {"-c", tool == "git"  ? "git tag v1"
                                     : tool == "hg" ? "hg tag -q -u t v1"
                                                    : "fossil tag add v1 current >/dev/null"});
    cmd->Dir = origin;
    ASSERT_FALSE(cmd->Run());
    // A fossil repository is the single file beside the checkout; git and hg copy from the
    // checkout directory itself.
    std::string repo = tool == "fossil" ? origin + ".fossil" : origin;
    const Cmd& c = *ByCmd(tool);
    std::string copy = top + "/copy-" + tool;
    ASSERT_FALSE(c.Create(copy, repo));
    EXPECT_FALSE(FromDir(copy, top, false).err);
    ASSERT_FALSE(c.Download(copy));
    auto [tags, terr] = c.Tags(copy);
    ASSERT_FALSE(terr) << terr.Error();
    // Looks for v1 instead of comparing the whole list, which also holds branches and names such
    // as hg's tip.
    EXPECT_NE(std::find(tags.begin(), tags.end(), "v1"), tags.end()) << strings::Join(tags, " ");
    EXPECT_FALSE(c.TagSync(copy, "v1"));
    // Runs after the switch to v1, so returning to the default revision is tried from a checkout
    // that sits on a tag.
    EXPECT_FALSE(c.TagSync(copy, ""));
  }
}

TEST_F(Checkouts, GitRemotes) {
  if (!Checkout("git", top + "/g"))
    GTEST_SKIP() << "git is missing";
  const Cmd& git = *ByCmd("git");
  EXPECT_EQ(Err(git.RemoteRepo(git, top + "/g").err), "remote origin not found");
  // Only writes the configuration, so no host is contacted. The assertion leaves just this lambda,
  // not the test.
  auto set = [&](const std::string& url) {
    auto cmd = exec::Command("git", {"-C", top + "/g", "config", "remote.origin.url", url});
    ASSERT_FALSE(cmd->Run());
  };
  set("user@host.example:path/repo");
  EXPECT_EQ(git.RemoteRepo(git, top + "/g").value, "ssh://user@host.example/path/repo");
  set("ftp://host.example/r");
  EXPECT_EQ(Err(git.RemoteRepo(git, top + "/g").err),
            "unable to parse output of git config remote.origin.url");
  // Git would read a tag that begins with "-" as an option, so it is refused by name.
  EXPECT_EQ(Err(git.TagSync(top + "/g", "--orphan=x")),
            "invalid tag \"--orphan=x\": begins with \"-\"");
  EXPECT_FALSE(git.TagSync(top + "/g", ""));
}

TEST(Tools, MissingProgram) {
  std::string path = os::Getenv("PATH");
  os::Setenv("PATH", "/nonexistent");
  auto [out, err] = os::CreateTemp("", "vcs-stderr-*");
  ASSERT_FALSE(err);
  // Redirects descriptor 2 itself, so the message is caught whichever stream writes it. The saved
  // copy is put back before the checks, so later output reaches the real standard error.
  int saved = dup(2);
  dup2(out->Fd(), 2);
  error perr = ByCmd("bzr")->Ping("https", "example.invalid/r");
  dup2(saved, 2);
  close(saved);
  os::Setenv("PATH", path);
  EXPECT_TRUE(perr);
  std::string text = os::ReadFile(out->Name()).value;
  os::Remove(out->Name());
  // Compares just the first 50 characters, which end inside the address, so the rest of the
  // message may change freely.
  EXPECT_EQ(text.substr(0, 50), "go: missing Bazaar command. See https://docs.kob.e");
  EXPECT_FALSE(ByCmd("git")->IsSecure("http://x.example/r"));
  EXPECT_TRUE(ByCmd("git")->IsSecure("git+ssh://x.example/r"));
}

} // namespace
} // namespace vcs
