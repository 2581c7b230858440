// The exit status only rises, exit handlers run once in order, and $GOFLAGS applies to
// the flags a command defines (the command line then overrides them).
#include "cmd/go/internal/base/base.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

namespace {

namespace os = golib::os;

TEST(ExitDeath, StatusAndHandlers) {
  EXPECT_EXIT(
      {
        base::SetExitStatus(2);
        base::SetExitStatus(1);
        base::AtExit([] { golib::io::WriteString(os::Stderr(), "first "); });
        base::AtExit([] { golib::io::WriteString(os::Stderr(), "second"); });
        base::Exit();
      },
      ::testing::ExitedWithCode(2), "^first second$");
  EXPECT_EXIT(base::Fatalf("go: %s", "bad"), ::testing::ExitedWithCode(1), "^go: bad\n$");
}

TEST(Command, Names) {
  base::Command tidy("go mod tidy [-e] [-v]", "", "");
  EXPECT_EQ(tidy.LongName(), "mod tidy");
  EXPECT_EQ(tidy.Name(), "tidy");
  EXPECT_EQ(base::Go.LongName(), "");
  base::Command topic("buildmode", "", "");
  EXPECT_EQ(topic.Name(), "buildmode");
  EXPECT_FALSE(topic.Runnable());
}

TEST(Goflags, AppliedBeforeTheCommandLine) {
  (void)os::Setenv("GOENV", "off");
  (void)os::Setenv("GOFLAGS", "--mod=vendor -n -linkshared -tags=a,b");
  cfg::Init();

  // -linkshared is defined by another command of the tree, so it passes the check and is
  // skipped here.
  base::Command build("go build", "", "");
  base::Command other("go other", "", "");
  base::AddBuildFlagsNX(build.Flag);
  base::AddModFlag(build.Flag);
  std::string tags;
  build.Flag.StringVar(&tags, "tags", "", "");
  other.Flag.Bool("linkshared", false, "");
  base::Go.Commands = {&build, &other};

  base::SetFromGOFLAGS(build.Flag);
  EXPECT_EQ(cfg::BuildMod, "vendor");
  EXPECT_TRUE(cfg::BuildModExplicit);
  EXPECT_TRUE(cfg::BuildN);
  EXPECT_EQ(tags, "a,b");
  EXPECT_TRUE(base::InGOFLAGS("-mod"));
  EXPECT_FALSE(base::InGOFLAGS("-linkshared=1"));

  ASSERT_FALSE(build.Flag.Parse({"-mod=mod", "-n=false", "./..."}));
  EXPECT_EQ(cfg::BuildMod, "mod");
  EXPECT_FALSE(cfg::BuildN);
  EXPECT_EQ(build.Flag.Args(), std::vector<std::string>{"./..."});
  base::Go.Commands.clear();
}

TEST(StringsFlag, SplitsQuoted) {
  std::vector<std::string> v{"old"};
  base::StringsFlag f(&v);
  ASSERT_FALSE(f.Set(""));
  EXPECT_TRUE(v.empty());
  ASSERT_FALSE(f.Set("-a 'b c'"));
  EXPECT_EQ(v, (std::vector<std::string>{"-a", "b c"}));
  EXPECT_EQ(f.String(), "<StringsFlag>");
}

} // namespace
