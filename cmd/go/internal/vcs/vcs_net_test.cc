// go-import discovery against real servers on port 80, in the network namespace that
// tests/go/netns-run.sh makes (the test hosts resolve to the namespace's address there):
// meta-tag pages by host and path, and repositories behind them served by the tools
// themselves (git's http-backend, hg serve, svnserve, bzr serve, fossil server), each then
// opened as a direct-mode module repository. Outside such a namespace every test skips.
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modfetch/codehost/codehost.h"
#include "cmd/go/internal/modfetch/modfetch.h"
#include "cmd/go/internal/vcs/vcs.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vcs {
namespace {

using namespace golib;

const std::string Vanity = "vanity.netns.example";

class Discovery : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string addr = os::Getenv("KOB_NETNS_ADDR");
    if (addr.empty())
      return;
    auto [dir, err] = os::MkdirTemp("", "vcs-net-test-*");
    ASSERT_FALSE(err);
    top_ = new std::string(dir);
    os::Setenv("HOME", dir + "/home");
    os::Setenv("USER", "tester");
    os::Setenv("HGPLAIN", "1");
    os::MkdirAll(dir + "/home", 0777);
    cfg::GOMODCACHE = dir + "/modcache";
    // The test hosts may use every tool; elsewhere the defaults hold.
    cfg::GOVCS = "*.netns.example:git|hg|svn|bzr|fossil";
    auto [out, cerr] = os::Create(dir + "/server.out");
    ASSERT_FALSE(cerr);
    server_ = exec::Command("python3", {VCS_NET_SERVER, addr, dir, VCS_NET_MKREPOS}).release();
    server_->Env = os::Environ();
    server_->Env->push_back("TOOLS_PATH=" + os::Getenv("PATH"));
    server_->Stdout = out.get();
    server_->Stderr = &os::Stderr();
    ASSERT_FALSE(server_->Start());
    std::string line;
    for (int i = 0; i < 600 && line.find('\n') == std::string::npos; i++) {
      time::Sleep(100 * time::Millisecond);
      line = os::ReadFile(dir + "/server.out").value;
    }
    ASSERT_TRUE(strings::HasPrefix(line, "ready")) << line;
    ready_ = new std::vector<std::string>(strings::Fields(line));
  }
  static void TearDownTestSuite() {
    if (server_) {
      server_->Process->Kill();
      (void)server_->Wait();
      delete server_;
    }
    if (top_)
      os::RemoveAll(*top_);
  }
  void SetUp() override {
    if (!ready_)
      GTEST_SKIP() << "not inside the test network namespace (tests/go/netns-run.sh)";
  }
  static bool Ready(const std::string& tool) {
    return std::find(ready_->begin(), ready_->end(), tool) != ready_->end();
  }
  static Result<std::shared_ptr<RepoRoot>> Root(const std::string& path, ModuleMode mode) {
    return RepoRootForImportPath(path, mode, web::Insecure);
  }
  static inline exec::Cmd* server_ = nullptr;
  static inline std::string* top_ = nullptr;
  static inline std::vector<std::string>* ready_ = nullptr;
};

std::string Err(const error& e) {
  return e ? e.Error() : "<nil>";
}

TEST_F(Discovery, EachToolServesAModule) {
  for (std::string tool : {"git", "hg", "svn", "bzr", "fossil"}) {
    std::string program = tool == "svn" ? "svnserve" : tool;
    if (exec::LookPath(program).err)
      continue;
    SCOPED_TRACE(tool);
    // A tool that is installed must also serve: a server that failed is a failure.
    ASSERT_TRUE(Ready(tool));
    auto [rr, err] = Root(Vanity + "/" + tool + "/pkg", IgnoreMod);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(rr->Root, Vanity + "/" + tool);
    EXPECT_TRUE(rr->IsCustom);
    EXPECT_EQ(rr->VCS->Cmd, tool);
    auto [code, cerr] = codehost::NewRepo(tool, rr->Repo);
    ASSERT_FALSE(cerr) << cerr.Error();
    auto [repo, rerr] = modfetch::NewCodeRepo(code, rr->Root, rr->Root);
    ASSERT_FALSE(rerr) << rerr.Error();
    auto [latest, lerr] = repo->Latest();
    ASSERT_FALSE(lerr) << lerr.Error();
    EXPECT_FALSE(latest->Version.empty());
    if (tool == "fossil")
      continue; // fossil repositories list no tags yet
    auto [versions, verr] = repo->Versions("");
    ASSERT_FALSE(verr) << verr.Error();
    EXPECT_EQ(versions.front(), "v1.0.0") << strings::Join(versions, " ");
    if (tool == "svn")
      continue; // svn resolves revision numbers, not tag names
    auto [info, serr] = repo->Stat("v1.0.0");
    ASSERT_FALSE(serr) << serr.Error();
    EXPECT_EQ(info->Version, "v1.0.0");
  }
}

TEST_F(Discovery, ModTagsByMode) {
  auto [prefer, err] = Root(Vanity + "/both", PreferMod);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(prefer->VCS, &Mod);
  EXPECT_EQ(prefer->Repo, "http://repos.netns.example/proxy");
  auto [ignore, err2] = Root(Vanity + "/both", IgnoreMod);
  ASSERT_FALSE(err2) << err2.Error();
  EXPECT_EQ(ignore->VCS->Cmd, "git");
}

TEST_F(Discovery, ShorterPrefixesAreVerified) {
  auto [rr, err] = Root(Vanity + "/agree/pkg", IgnoreMod);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(rr->Root, Vanity + "/agree");
  EXPECT_EQ(Err(Root(Vanity + "/short/pkg", IgnoreMod).err),
            "unrecognized import path \"" + Vanity + "/short/pkg\": http://" + Vanity +
                "/short/pkg?go-get=1 and //" + Vanity +
                "/short?go-get=1 disagree about go-import for " + Vanity + "/short");
}

TEST_F(Discovery, BadPages) {
  struct Case {
    std::string path, message;
  } cases[] = {
      {"/none", "parse http://" + Vanity + "/none?go-get=1: no go-import meta tags ()"},
      {"/file", "invalid repo root \"file:///tmp/x\": file scheme disallowed"},
      {"/latin", "can't decode XML document using charset \"iso-8859-1\""},
  };
  for (const auto& c : cases) {
    auto [_, err] = Root(Vanity + c.path, IgnoreMod);
    EXPECT_NE(Err(err).find(c.message), std::string::npos) << Err(err);
    EXPECT_NE(Err(err).find(Vanity + c.path), std::string::npos) << Err(err);
  }
}

} // namespace
} // namespace vcs
