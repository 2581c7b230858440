// Tool IDs from the version answers of stand-in tools, and the build-ID assembler text.
#include "cmd/go/internal/work/buildid.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/pkg.h"
#include "cmd/internal/buildid/buildid.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

namespace work {
namespace {

namespace os = golib::os;

// A Builder that prints nothing, so commands and replayed output do not fill the test log. Tests
// that look at the text put their own Print in afterwards.
struct QuietBuilder : Builder {
  QuietBuilder() {
    Print = [](std::string_view) {};
  }
};

struct TempDir {
  std::string path;
  TempDir() {
    auto [dir, err] = os::MkdirTemp("", "work-buildid");
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and gtest
    // does not allow that in a constructor.
    EXPECT_EQ(err, nullptr);
    path = dir;
  }
  ~TempDir() { (void)os::RemoveAll(path); }
  // An executable shell script in the directory.
  std::string script(const std::string& name, const std::string& body) const {
    // The first line and mode 0755 let the file be started as a program, which is how the Builder
    // runs its tools.
    std::string file = path + "/" + name;
    EXPECT_EQ(os::WriteFile(file, "#!/bin/sh\n" + body, 0755), nullptr);
    return file;
  }
};

TEST(BuildIDAssembly, PerSystem) {
  // Ten bytes: a full line of eight, then the rest.
  const std::string bytes = "\t.byte 0x61,0x62,0x63,0x64,0x65,0x66,0x67,0x68\n\t.byte 0x2f,0x7a\n";
  // Expected on every system here but solaris and illumos. The arm case swaps "@" for "%" in it.
  const std::string notes = "\t.section .note.OLM-stack,\"\",@progbits\n"
                            "\t.section .note.OLM-split-stack,\"\",@progbits\n";
  // The last row has a sparc target, yet with olm set it expects the plain "e" form: the assembler
  // decides before the architecture does.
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
  // This text holds no build ID, so buildID falls back to hashing the file, and the expected ID is
  // the SHA-256 of these bytes in its printed form.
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
    // The quoted 'EOF' stops the shell from expanding anything in the answer, so the driver prints
    // it unchanged.
    std::string driver = dir.script(c.name, "cat <<'EOF'\n" + c.answer + "EOF\n");
    // A new Builder for each case starts with an empty tool ID cache.
    QuietBuilder b;
    auto [id, err] = b.kobToolID(driver, "go");
    if (c.fails) {
      ASSERT_NE(err, nullptr) << c.name;
      // The message begins with the driver's full path, while the table holds it from the script's
      // name on, so the directory is put in front.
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
  // The script logs its arguments and locale at each run, so the log shows how often it was
  // started and with what.
  std::string driver =
      dir.script("kob", "echo \"$* LC_ALL=$LC_ALL\" >>" + log + "\necho 'kob version 16.1.0'\n");
  QuietBuilder b;
  // Six requests, two keys: the first round runs the driver once for each language and the other
  // rounds are answered from the cache, which leaves exactly two log lines.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(b.kobToolID(driver, "go").value, "kob version 16.1.0");
    EXPECT_EQ(b.kobToolID(driver, "c").value, "kob version 16.1.0");
  }
  EXPECT_EQ(os::ReadFile(log).value, "-### -x go -c - LC_ALL=C\n-### -x c -c - LC_ALL=C\n");

  // The probe joins the streams and puts the output in the error, quoted, so the failing driver's
  // own words are reported along with its exit status.
  std::string failing = dir.script("bad", "echo broken; exit 3\n");
  auto [id, err] = b.kobToolID(failing, "go");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), failing + ": exit status 3; output: \"broken\\n\"");
}

// Points the process-wide tool directory at scripts for one test. The member saved takes the old
// value before the constructor body replaces it, and the destructor puts it back before dir is
// removed.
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
  // The whole line is the ID for a release, with the newline that echo adds trimmed off.
  EXPECT_EQ(b.toolID("compile"), "compile version go1.18 kobgo 16");
  // A development build is known by the content half of its build ID.
  EXPECT_EQ(b.toolID("asm"), "BBBB");
}

// toolID ends the process on a bad answer, so each case runs as a death test. The rows are a line
// that is too short, another tool's name, a development version without a buildID= word, and a
// failing tool whose standard output and standard error both appear, in that order.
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

// An archive that holds the provisional build ID twice, and one that holds none (its build
// ID chosen by the user), stamped the way a compile's result is.
TEST(UpdateBuildID, RewritesEveryOccurrenceAndCachesTheArchive) {
  ToolDir tools;
  // Its path is needed for the echoed command alone. The rewrite happens inside the process, so a
  // script that would fail if it were run does no harm.
  tools.dir.script("buildid", "exit 1\n");
  std::string echoed;
  QuietBuilder b;
  b.Print = [&echoed](std::string_view s) { echoed += s; };
  cfg::BuildX = true;

  cache::ActionID id = cache::Subkey(cache::ActionID{}, "update-build-id test");
  std::string aid = buildid::HashToString(id);
  Action a;
  a.Mode = "build";
  // This call is part of the setup: it gives the action its provisional ID and sets output to an
  // empty string, without which the stamping would end in an error.
  ASSERT_FALSE(b.useCache(&a, id, ""));
  EXPECT_EQ(a.BuildID(), aid + "/" + aid);

  std::string file = tools.dir.path + "/_pkg_.a";
  std::string before = "head " + a.BuildID() + " middle " + a.BuildID() + " tail";
  ASSERT_EQ(os::WriteFile(file, before, 0644), nullptr);
  ASSERT_EQ(b.updateBuildID(&a, file, true), nullptr);
  // Rebuilds the hashed text by hand. The provisional ID is 20 + 1 + 20 = 41 characters, and each
  // place that holds it is hashed as 41 zero bytes.
  std::string blanked = golib::strings::ReplaceAll(before, aid + "/" + aid, std::string(41, '\0'));
  std::string final = aid + "/" + buildid::HashToString(golib::sha256::Sum256(blanked));
  EXPECT_EQ(a.BuildID(), final);
  std::string after = os::ReadFile(file).value;
  EXPECT_EQ(after, "head " + final + " middle " + final + " tail");
  EXPECT_NE(echoed.find(tools.dir.path + "/buildid -w " + file + " # internal\n"),
            std::string::npos)
      << echoed;
  cache::Cache::FileResult cached = cache::Default().GetFile(id);
  ASSERT_EQ(cached.err, nullptr);
  // Equal to the file after the rewrite, which shows that the archive was stored with its final ID
  // in place.
  EXPECT_EQ(os::ReadFile(cached.file).value, after);
  EXPECT_NE(echoed.find("cp " + file + " " + cached.file + " # internal\n"), std::string::npos)
      << echoed;

  // The same action ID again: the cache entry is taken, its build ID with it.
  Action again;
  again.Mode = "build";
  // The entry exists under this ID, but its plain text has no build ID in a form that can be read
  // back, so useCache treats it as a miss.
  EXPECT_FALSE(b.useCache(&again, id, "")) << "an entry without a build ID the reader knows";

  std::string chosen = tools.dir.path + "/chosen";
  // The text "exe" has no trace of the action's ID, so there is nothing to rewrite and the file
  // must stay as it is. The action's own ID still gets a new last part.
  ASSERT_EQ(os::WriteFile(chosen, "exe", 0755), nullptr);
  Action link;
  link.Mode = "link";
  link.buildID = aid + "/x/y/" + aid;
  link.output = std::string();
  ASSERT_EQ(b.updateBuildID(&link, chosen, true), nullptr);
  EXPECT_EQ(os::ReadFile(chosen).value, "exe");
  EXPECT_TRUE(golib::strings::HasPrefix(link.BuildID(), aid + "/x/y/")) << link.BuildID();
  EXPECT_NE(link.BuildID(), aid + "/x/y/" + aid);

  // output is never set here. The stamping itself works, and the error comes afterwards, when the
  // archive is about to be stored.
  Action unsaved;
  unsaved.Mode = "build";
  unsaved.buildID = aid + "/" + aid;
  ASSERT_EQ(os::WriteFile(file, before, 0644), nullptr);
  golib::error err = b.updateBuildID(&unsaved, file, true);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), "internal error: a.output not set");
  cfg::BuildX = false;
}

// An installed executable whose build ID names this compile (second part) and whose link ID
// (first part) is still what the link would get spares the main package its compile, and
// the linker's saved output is replayed; with a stale link ID the compile runs.
TEST(UseCache, CurrentExecutableSkipsItsMainPackage) {
  ToolDir tools;
  // linkActionID asks the link tool for its version, so a script has to answer. The ID comes from
  // that answer and not from a real linker.
  tools.dir.script("link", "echo 'link version go1.18 kobgo 16'\n");
  std::string saved = cfg::BuildToolchainName;
  cfg::BuildToolchainName = "gc";
  std::string printed;
  QuietBuilder b;
  b.Print = [&printed](std::string_view s) { printed += s; };

  load::Package p;
  p.ImportPath = "example.com/cmd";
  p.Name = "main";
  Action build, link;
  build.Mode = "build";
  build.Package = &p;
  link.Mode = "link";
  link.Package = &p;
  // The shortcut needs both directions: build reaches its link through triggers, and the link ID
  // is worked out from the link's Deps, which lead back to build.
  link.Deps = {&build};
  build.triggers = {&link};
  cache::ActionID id = cache::Subkey(cache::ActionID{}, "main-package shortcut test");
  std::string aid = buildid::HashToString(id);
  // The shortcut replays two saved texts. With "stdout" saved empty, the linker's note is all that
  // may be printed.
  ASSERT_EQ(cache::Default().PutBytes(cache::Subkey(id, "link-stdout"), "linker note\n"), nullptr);
  ASSERT_EQ(cache::Default().PutBytes(cache::Subkey(id, "stdout"), ""), nullptr);

  // The link ID of the executable as it was built from this compile.
  build.buildID = aid + "/" + "contentOfMainArchive";
  std::string linkID = buildid::HashToString(b.linkActionID(&link));
  // Writes a file that carries the marker text in which the build ID is found, with the four parts
  // link ID, compile ID, main archive content and executable content. Calls reuse one path, which
  // works because useCache reads the target's ID straight from the file and not through the
  // Builder's cache.
  auto installed = [&](const std::string& first) {
    std::string exe = tools.dir.path + "/cmd";
    std::string id4 = first + "/" + aid + "/contentOfMainArchive/contentOfExecutable";
    EXPECT_EQ(os::WriteFile(exe, "\x7fnot ELF\xff Go build ID: \"" + id4 + "\"\n \xff", 0755),
              nullptr);
    return exe;
  };

  EXPECT_TRUE(b.useCache(&build, id, installed(linkID)));
  EXPECT_EQ(build.Target, "DO NOT USE - main build pseudo-cache Target");
  EXPECT_EQ(build.BuiltTarget(), "DO NOT USE - main build pseudo-cache built");
  EXPECT_EQ(build.BuildID(), aid + "/contentOfMainArchive");
  EXPECT_EQ(printed, "linker note\n");

  // The copy brings along the warning texts that the first call left in Target and built, so they
  // are cleared.
  Action stale = build;
  stale.Target.clear();
  stale.built.clear();
  EXPECT_FALSE(b.useCache(&stale, id, installed("AAAAAAAAAAAAAAAAAAAA")));
  // The first part does not match, so the ID borrowed from the executable is taken back and the
  // provisional one returns. The cache does not help either: just the saved outputs were stored
  // for this ID, not an archive.
  EXPECT_EQ(stale.BuildID(), aid + "/" + aid);
  cfg::BuildToolchainName = saved;
}

} // namespace
} // namespace work
