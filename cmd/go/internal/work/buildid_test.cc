// Tool IDs from the version answers of stand-in tools, and the build-ID assembler text.
#include "cmd/go/internal/work/buildid.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/internal/buildid/buildid.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

namespace work {
namespace {

namespace os = golib::os;

struct QuietBuilder : Builder {
  QuietBuilder() {
    Print = [](std::string_view) {};
  }
};

struct TempDir {
  std::string path;
  TempDir() {
    auto [dir, err] = os::MkdirTemp("", "work-buildid");
    EXPECT_EQ(err, nullptr);
    path = dir;
  }
  ~TempDir() { (void)os::RemoveAll(path); }
  // An executable shell script in the directory.
  std::string script(const std::string& name, const std::string& body) const {
    std::string file = path + "/" + name;
    EXPECT_EQ(os::WriteFile(file, "#!/bin/sh\n" + body, 0755), nullptr);
    return file;
  }
};

TEST(BuildIDAssembly, PerSystem) {
  // Ten bytes: a full line of eight, then the rest.
  const std::string bytes = "\t.byte 0x61,0x62,0x63,0x64,0x65,0x66,0x67,0x68\n\t.byte 0x2f,0x7a\n";
  const std::string notes = "\t.section .note.OLM-stack,\"\",@progbits\n"
                            "\t.section .note.OLM-split-stack,\"\",@progbits\n";
  struct {
    const char *goos, *goarch;
    bool olm;
    std::string want;
  } cases[] = {
      {"linux", "ppc64le", false, "\t.section .go.buildid,\"e\"\n" + bytes + notes},
      {"aix", "ppc64", false, "\t.csect .go.buildid[XO]\n" + bytes + notes},
      {"linux", "arm", false,
       "\t.section .go.buildid,\"e\"\n" + bytes +
           golib::strings::ReplaceAll(notes, "@progbits", "%progbits")},
      {"solaris", "amd64", false, "\t.section .go.buildid,#exclude\n" + bytes},
      {"illumos", "sparc64", false, "\t.section \".go.buildid\",#exclude\n" + bytes},
      {"solaris", "sparc64", true, "\t.section .go.buildid,\"e\"\n" + bytes},
  };
  for (const auto& c : cases)
    EXPECT_EQ(buildIDAssembly("abcdefgh/z", c.goos, c.goarch, c.olm), c.want)
        << c.goos << "/" << c.goarch;
}

TEST(KobToolID, VersionLines) {
  TempDir dir;
  std::string proper = dir.path + "/proper";
  ASSERT_EQ(os::WriteFile(proper, "not an object", 0755), nullptr);
  std::string properHash = buildid::HashToString(golib::sha256::Sum256("not an object"));
  struct {
    const char* name;
    std::string answer; // what the driver prints for -###
    std::string want;   // the ID, or the error
    bool fails;
  } cases[] = {
      {"release",
       "Using built-in specs.\nTarget: powerpc64le-linux-olm\nkob version 16.1.0 (OLM)\n",
       "kob version 16.1.0 (OLM)", false},
      // The version word may also be the third field.
      {"third", "olm kob version 16.1.0\n", "olm kob version 16.1.0", false},
      {"experimental",
       "kob version 17.0.0 20261201 (experimental)\n " + proper + " -quiet -o x.s\n", properHash,
       false},
      {"noversion", "Target: x\n", "noversion: can not find version number in \"Target: x\\n\"",
       true},
      {"nocommand", "kob version 17 (experimental)\n",
       "nocommand: can not find compilation command in \"kob version 17 (experimental)\\n\"", true},
      {"confusion", "kob version 17 (experimental)\n \n",
       "confusion: compilation command confusion \"kob version 17 (experimental)\\n \\n\"", true},
  };
  for (const auto& c : cases) {
    std::string driver = dir.script(c.name, "cat <<'EOF'\n" + c.answer + "EOF\n");
    QuietBuilder b;
    auto [id, err] = b.kobToolID(driver, "go");
    if (c.fails) {
      ASSERT_NE(err, nullptr) << c.name;
      EXPECT_EQ(err.Error(), dir.path + "/" + c.want) << c.name;
    } else {
      EXPECT_EQ(err, nullptr) << c.name;
      EXPECT_EQ(id, c.want) << c.name;
    }
  }
}

TEST(KobToolID, AskedOncePerLanguageWithCLocale) {
  TempDir dir;
  std::string log = dir.path + "/log";
  std::string driver =
      dir.script("kob", "echo \"$* LC_ALL=$LC_ALL\" >>" + log + "\necho 'kob version 16.1.0'\n");
  QuietBuilder b;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(b.kobToolID(driver, "go").value, "kob version 16.1.0");
    EXPECT_EQ(b.kobToolID(driver, "c").value, "kob version 16.1.0");
  }
  EXPECT_EQ(os::ReadFile(log).value, "-### -x go -c - LC_ALL=C\n-### -x c -c - LC_ALL=C\n");

  std::string failing = dir.script("bad", "echo broken; exit 3\n");
  auto [id, err] = b.kobToolID(failing, "go");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), failing + ": exit status 3; output: \"broken\\n\"");
}

struct ToolDir {
  TempDir dir;
  std::string saved = base::ToolDir;
  ToolDir() { base::ToolDir = dir.path; }
  ~ToolDir() { base::ToolDir = saved; }
};

TEST(ToolID, ReleaseAndDevelopmentBuilds) {
  ToolDir tools;
  tools.dir.script("compile", "echo 'compile version go1.18 kobgo 16'\n");
  tools.dir.script("asm", "echo 'asm version devel go1.19-abc buildID=AAAA/BBBB'\n");
  QuietBuilder b;
  EXPECT_EQ(b.toolID("compile"), "compile version go1.18 kobgo 16");
  // A development build is known by the content half of its build ID.
  EXPECT_EQ(b.toolID("asm"), "BBBB");
}

TEST(ToolIDDeathTest, UnexpectedAnswersStop) {
  struct {
    const char* answer;
    const char* message;
  } cases[] = {
      {"echo 'compile version'",
       "go tool compile -V=full: unexpected output:\n\tcompile version\n"},
      {"echo 'link version go1.18'", "go tool compile -V=full: unexpected output:\n\tlink version"},
      {"echo 'compile version devel go1.19'",
       "go tool compile -V=full: unexpected output:\n\tcompile version devel go1.19\n"},
      {"echo out; echo err >&2; exit 1", "go tool compile: exit status 1\nout\nerr\n"},
  };
  for (const auto& c : cases) {
    ToolDir tools;
    tools.dir.script("compile", std::string(c.answer) + "\n");
    QuietBuilder b;
    EXPECT_EXIT((void)b.toolID("compile"), testing::ExitedWithCode(1), c.message) << c.answer;
  }
}

} // namespace
} // namespace work
