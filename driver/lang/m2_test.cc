// The Modula-2 hook seen through the command line it produces: each case decodes an argument
// vector, runs the hook and spells the resulting records back as their text as written.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "driver/lang/hook_test_support.h"
#include "options/option_table.h"

namespace {

using hook_test::label_of;
using hook_test::run_hook;

// What every compile-only line gains after its own options.
const std::string compile_tail = "-fm2-pathname=- -fm2-pathnameI. -fscaffold-dynamic "
                                 "-flibs=m2cor,m2log,m2pim,m2iso -l m -l pthread -shared-libkob";
// What a link of the default dialect gains after its own options.
const std::string link_tail =
    "-fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- -fscaffold-dynamic -fscaffold-main "
    "-flibs=m2cor,m2log,m2pim,m2iso -l m2cor -l m2log -l m2pim -l m2iso -l cxxrun -l m "
    "-l pthread -shared-libkob";

class M2Hook : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    diagnostics::global_context->initialize(static_cast<int>(option_count));
  }
  static void TearDownTestSuite() { diagnostics::global_context->finish(); }
};

struct hook_case {
  std::vector<const char*> args;
  std::string expected;
  int added_libraries;
};

TEST_F(M2Hook, RewritesCommandLines) {
  const hook_case cases[] = {
      {{"-c", "hello.mod"}, "-c hello.mod " + compile_tail, 2},
      {{}, link_tail, 7},
      {{"hello.mod"}, "hello.mod " + link_tail, 7},
      {{"-fiso", "hello.mod"},
       "-fiso hello.mod -fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- -fscaffold-dynamic "
       "-fscaffold-main -flibs=m2iso,m2cor,m2pim,m2log -l m2iso -l m2cor -l m2pim -l m2log "
       "-l cxxrun -l m -l pthread -shared-libkob",
       7},
      // The last dialect option wins.
      {{"-fiso", "-fpim2", "-c", "a.mod"}, "-fiso -fpim2 -c a.mod " + compile_tail, 2},
      {{"-flibs=pim,log", "-c", "a.mod"},
       "-c a.mod -fm2-pathname=- -fm2-pathnameI. -fscaffold-dynamic -flibs=m2pim,m2log -l m "
       "-l pthread -shared-libkob",
       2},
      // A trailing comma is not an empty name; full names are taken as they are.
      {{"-flibs=m2min,", "x.mod"},
       "x.mod -fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- -fscaffold-dynamic "
       "-fscaffold-main -flibs=m2min -l m2min -l cxxrun -l m -l pthread -shared-libkob",
       4},
      // Include directories form named groups; the group name given later applies to the
      // directories after it, and no "." is added.
      {{"-I", "a", "-fm2-pathname=x", "-Ib", "-Ic", "-c", "a.mod"},
       "-c a.mod -fm2-pathname=- -fm2-pathnameIa -fm2-pathname=x -fm2-pathnameIb "
       "-fm2-pathnameIc -fscaffold-dynamic -flibs=m2cor,m2log,m2pim,m2iso -l m -l pthread "
       "-shared-libkob",
       2},
      {{"-fm2-pathname-root=r", "-Id", "-c", "a.mod"},
       "-c a.mod -fm2-pathname-rootI=r -fm2-pathname=- -fm2-pathnameId -fm2-pathnameI. "
       "-fscaffold-dynamic -flibs=m2cor,m2log,m2pim,m2iso -l m -l pthread -shared-libkob",
       2},
      // -fscaffold-static alone turns the dynamic scaffold off.
      {{"-fscaffold-static", "-c", "a.mod"},
       "-c a.mod -fm2-pathname=- -fm2-pathnameI. -fscaffold-static -flibs=m2cor,m2log,m2pim,m2iso "
       "-l m -l pthread -shared-libkob",
       2},
      {{"-fno-scaffold-dynamic", "-fscaffold-main", "-c", "a.mod"},
       "-c a.mod -fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- -fno-scaffold-dynamic "
       "-fscaffold-main -flibs=m2cor,m2log,m2pim,m2iso -l m -l pthread -shared-libkob",
       2},
      // A module list to use replaces the generated one.
      {{"-fuse-list=m.lst", "a.mod"},
       "-fuse-list=m.lst a.mod -fm2-pathname=- -fm2-pathnameI. -fscaffold-dynamic "
       "-fscaffold-main -flibs=m2cor,m2log,m2pim,m2iso -l m2cor -l m2log -l m2pim -l m2iso "
       "-l cxxrun -l m -l pthread -shared-libkob",
       7},
      {{"-static-libcxxrun", "a.mod"},
       "a.mod -fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- -fscaffold-dynamic "
       "-fscaffold-main -flibs=m2cor,m2log,m2pim,m2iso -l m2cor -l m2log -l m2pim -l m2iso "
       "-Wl,-Bstatic -l cxxrun -Wl,-Bdynamic -l m -l pthread -shared-libkob",
       7},
      // -nostdlib excludes the static C++ library even when it comes later.
      {{"-static-libcxxrun", "a.mod", "-nostdlib"},
       "a.mod -nostdlib -fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- -fscaffold-dynamic "
       "-fscaffold-main -flibs=m2cor,m2log,m2pim,m2iso -l m2cor -l m2log -l m2pim -l m2iso "
       "-l cxxrun -l m -l pthread -shared-libkob",
       7},
      {{"-static", "-static-libcxxrun", "a.mod"},
       "-static a.mod -fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- -fscaffold-dynamic "
       "-fscaffold-main -flibs=m2cor,m2log,m2pim,m2iso -l m2cor -l m2log -l m2pim -l m2iso "
       "-l cxxrun -l m -l pthread",
       7},
      // (-stdlib= is not available on this target, so the C++ library is always cxxrun.)
      {{"-static-libolmm2", "-static-libkob", "a.mod"},
       "-static-libkob a.mod -fm2-pathname=- -fm2-pathnameI. -fgen-module-list=- "
       "-fscaffold-dynamic -fscaffold-main -flibs=m2cor,m2log,m2pim,m2iso -Wl,-Bstatic -l m2cor "
       "-l m2log -l m2pim -l m2iso -Wl,-Bdynamic -l cxxrun -l m -l pthread",
       7},
      // The user's maths library and turning threads off leave those libraries out.
      {{"-lm", "-fno-pthread", "-fm2-plugin", "-c", "a.mod"},
       "-lm -c a.mod -fm2-pathname=- -fm2-pathnameI. -fscaffold-dynamic "
       "-flibs=m2cor,m2log,m2pim,m2iso -fplugin=m2rte -shared-libkob",
       0},
      // Precompiled-header options mean nothing to Modula-2.
      {{"-Winvalid-pch", "-fpch-deps", "-fpch-preprocess", "-c", "a.mod"},
       "-c a.mod " + compile_tail,
       2},
      // With a source suffix of its own, every Modula-2 source gets an explicit language.
      {{"-fmod=.m2", "-c", "a.m2", "b.mod", "c.c"},
       "-fmod=.m2 -c -x modula-2 a.m2 -x none -x modula-2 b.mod -x none c.c " + compile_tail,
       2},
      {{"-c", "a.m2", "b.mod"}, "-c a.m2 b.mod " + compile_tail, 2},
      {{"-x", "modula-2", "-c", "b.mod"}, "-x modula-2 -c b.mod " + compile_tail, 2},
  };
  for (const hook_case& c : cases) {
    hook_test::hook_result r = run_hook(c.args, "olmm2");
    EXPECT_EQ(r.words, c.expected) << "for: " << label_of(c.args);
    EXPECT_EQ(r.added_libraries, c.added_libraries) << "for: " << label_of(c.args);
    EXPECT_FALSE(r.unchanged) << "for: " << label_of(c.args);
  }
}

// Lines the hook must leave alone: help, and a last -x that is not Modula-2.
TEST_F(M2Hook, LeavesOtherLanguagesAndHelpAlone) {
  const std::vector<const char*> cases[] = {
      {"--help", "a.mod"},
      {"--help=warnings", "-I", "d", "a.mod"},
      {"-x", "c", "a.c"},
      {"-x", "modula-2", "a.mod", "-x", "none", "b.o"},
  };
  for (const auto& args : cases) {
    hook_test::hook_result r = run_hook(args, "olmm2");
    EXPECT_TRUE(r.unchanged) << "for: " << label_of(args);
    EXPECT_EQ(r.added_libraries, 0) << "for: " << label_of(args);
  }
  // Nothing left over from a line that was left alone reaches the next one.
  EXPECT_EQ(run_hook({"-c", "a.mod"}, "olmm2").words, "-c a.mod " + compile_tail);
}

struct error_case {
  std::vector<const char*> args;
  const char* message;
  const char* expected_part; // a piece of the line that must still be there
};

TEST_F(M2Hook, ReportsBadLibrariesAndConflicts) {
  const error_case cases[] = {
      {{"-flibs=pim,foo", "a.mod"},
       "error: 'foo' is not a valid Modula-2 system library name or abbreviation",
       "-flibs=m2pim -l m2pim -l cxxrun"},
      {{"-flibs=bar", "a.mod"},
       "error: 'bar' is not a valid Modula-2 system library name or abbreviation",
       "-fscaffold-main -flibs= -l cxxrun"},
      // Both options still reach the compiler proper.
      {{"-fscaffold-dynamic", "-fscaffold-static", "-c", "a.mod"},
       "error: '-fscaffold-dynamic' and '-fscaffold-static' cannot both be enabled",
       "-fscaffold-dynamic -fscaffold-static"},
      {{"-fgen-module-list=a", "-fuse-list=b", "-c", "a.mod"},
       "error: '-fgen-module-list=' and '-fuse-list=' cannot both be enabled",
       "-fgen-module-list=a -fuse-list=b"},
  };
  for (const error_case& c : cases) {
    testing::internal::CaptureStderr();
    hook_test::hook_result r = run_hook(c.args, "olmm2");
    std::string err = testing::internal::GetCapturedStderr();
    // The quote marks depend on the locale; compare with plain ones.
    std::replace(err.begin(), err.end(), '`', '\'');
    EXPECT_NE(err.find(c.message), std::string::npos) << "for: " << label_of(c.args) << err;
    EXPECT_NE(r.words.find(c.expected_part), std::string::npos)
        << "for: " << label_of(c.args) << r.words;
    EXPECT_EQ(r.words.find("foo"), std::string::npos) << r.words;
  }
  EXPECT_TRUE(errors_seen());
}

TEST_F(M2Hook, VerboseListsTheChangedLine) {
  testing::internal::CaptureStderr();
  hook_test::hook_result r = run_hook({"-v", "-c", "hello.mod"}, "olmm2");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Driving: olmm2 -v -c hello.mod " + compile_tail +
                     "\nnew argc = 11, added_libraries = 2\n");
  EXPECT_EQ(r.added_libraries, 2);

  testing::internal::CaptureStderr();
  run_hook({"-v", "-x", "c", "a.c"}, "olmm2");
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
}

// The new line may hold at most four times the old count and 20 more records.
TEST_F(M2Hook, OverflowingTheNewLineIsFatal) {
  std::string many = "-flibs=pim";
  for (int i = 0; i < 40; i++)
    many += ",pim";
  EXPECT_EXIT(run_hook({many.c_str(), "a.mod"}, "olmm2"), ::testing::ExitedWithCode(1),
              "fatal error: overflowed output argument list for .-l m2pim'");
}

} // namespace
