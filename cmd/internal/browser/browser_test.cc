#include "cmd/internal/browser/browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using Cmds = std::vector<std::vector<std::string>>;

class Browser : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "browserXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    for (const char* v : {"BROWSER", "DISPLAY", "PATH"})
      if (const char* s = std::getenv(v))
        saved_.emplace_back(v, s);
    unsetenv("BROWSER");
    unsetenv("DISPLAY");
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [k, v] : saved_)
      setenv(k.c_str(), v.c_str(), 1);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // A fake browser that records its arguments in DIR/log, then runs body.
  void Fake(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\necho " << name << " \"$@\" >> '" << dir_ << "/log'\n"
                        << body << "\n";
    chmod(path.c_str(), 0755);
  }
  std::string Log() {
    std::ifstream in(dir_ + "/log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(Browser, Commands) {
  const Cmds tail = {{"chrome"}, {"google-chrome"}, {"chromium"}, {"firefox"}};
  EXPECT_EQ(browser::Commands(), tail);
  setenv("DISPLAY", ":0", 1);
  setenv("BROWSER", "my browser; rm -rf x", 1);
  Cmds both = {{"my browser; rm -rf x"}, {"xdg-open"}};
  both.insert(both.end(), tail.begin(), tail.end());
  EXPECT_EQ(browser::Commands(), both);
  setenv("DISPLAY", "", 1);
  setenv("BROWSER", "", 1);
  EXPECT_EQ(browser::Commands(), tail);
}

TEST_F(Browser, FailingBrowserMovesOnAndNoneGivesFalse) {
  EXPECT_FALSE(browser::Open("http://x.example/"));
  Fake("chrome", "exit 1");
  Fake("chromium", "exit 0");
  Fake("firefox", "exit 0");
  EXPECT_TRUE(browser::Open("http://x.example/"));
  EXPECT_EQ(Log(), "chrome http://x.example/\nchromium http://x.example/\n");
}

TEST_F(Browser, StillRunningAfterThreeSecondsCountsAsSuccess) {
  Fake("chrome", "exec /bin/sleep 6");
  Fake("firefox", "exit 0");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(browser::Open("u"));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  EXPECT_LT(took, std::chrono::seconds(6));
  EXPECT_EQ(Log(), "chrome u\n");
}

TEST_F(Browser, ProgramRelativeToCurrentDirectoryIsRefused) {
  setenv("PATH", ".", 1);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  Fake("chrome", "exit 0");
  EXPECT_FALSE(browser::Open("u"));
  EXPECT_EQ(Log(), "");
  ASSERT_EQ(chdir("/"), 0);
}

} // namespace
