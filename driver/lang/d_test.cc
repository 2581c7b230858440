// The D hook seen through the command line it produces, and its pre-link step, which loads
// the D library's specs file (the one installed with the driver) when a link needs it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "driver/lang/hook_test_support.h"
#include "driver/named_specs.h"
#include "driver/prefixes.h"
#include "options/option_table.h"

namespace {

using hook_test::label_of;
using hook_test::run_hook;

// The D library as a default link adds it.
const std::string d_library = "-Wl,-Bstatic -l olmdazad -Wl,-Bdynamic";

struct hook_case {
  std::vector<const char*> args;
  std::string expected;
  int added_libraries;
};

TEST(DHook, RewritesCommandLines) {
  const hook_case cases[] = {
      {{"hello.d"}, "hello.d -o a.out " + d_library + " -shared-libkob", 1},
      {{"-c", "dir/hello.d"}, "-c dir/hello.d -o hello.o -shared-libkob", 0},
      {{"-S", "dir/hello.d"}, "-S dir/hello.d -o hello.s -shared-libkob", 0},
      {{"-c", "-S", "dir/hello.d"}, "-c -S dir/hello.d -o hello.s -shared-libkob", 0},
      {{"-o", "prog", "hello.d"}, "-o prog hello.d " + d_library + " -shared-libkob", 1},
      {{"-shared-libdazad", "hello.d"}, "hello.d -o a.out -l olmdazad -shared-libkob", 1},
      {{"-static", "hello.d"}, "-static hello.d -o a.out -l olmdazad", 1},
      {{"-defaultlib=foo", "hello.d"},
       "hello.d -o a.out -Wl,-Bstatic -l foo -Wl,-Bdynamic -shared-libkob",
       1},
      {{"-debuglib=bar", "hello.d"}, "hello.d -o a.out " + d_library + " -shared-libkob", 1},
      {{"-debuglib=bar", "-g", "hello.d"},
       "-g hello.d -o a.out -Wl,-Bstatic -l bar -Wl,-Bdynamic -shared-libkob",
       1},
      // A later name of the same kind replaces the earlier one.
      {{"-defaultlib=foo", "-defaultlib=baz", "hello.d"},
       "hello.d -o a.out -Wl,-Bstatic -l baz -Wl,-Bdynamic -shared-libkob",
       1},
      {{"-v"}, "-v -shared-libkob", 0},
      {{"-v", "hello.d"}, "-v hello.d -o a.out " + d_library + " -shared-libkob", 1},
      {{}, "-shared-libkob", 0},
      // Any input of two or more characters links the library; only D sources name the
      // output.
      {{"foo.o"}, "foo.o " + d_library + " -shared-libkob", 1},
      {{"x"}, "x -shared-libkob", 0},
      {{"-Wl,-v"}, "-Wl,-v " + d_library + " -shared-libkob", 1},
      {{"-x", "d", "-"}, "-x d - " + d_library + " -shared-libkob", 1},
      {{"a.cc", "b.d"}, "a.cc b.d -o a.out " + d_library + " -l cxxrun -shared-libkob", 2},
      {{"x.c++", "-c", "b.d"}, "x.c++ -c b.d -o b.o -l cxxrun -shared-libkob", 1},
      // The user's C++ library moves after the D library; a second one stays.
      {{"-lcxxrun", "b.d", "-lcxxrun"},
       "b.d -lcxxrun -o a.out " + d_library + " -lcxxrun -shared-libkob",
       1},
      {{"-static-libcxxrun", "b.d"},
       "b.d -o a.out " + d_library + " -Wl,-Bstatic -Wl,-Bdynamic -shared-libkob",
       1},
      {{"-static-libcxxrun", "a.cpp", "b.d"},
       "a.cpp b.d -o a.out " + d_library + " -Wl,-Bstatic -l cxxrun -Wl,-Bdynamic -shared-libkob",
       2},
      {{"-nodazadlib", "hello.d"}, "hello.d -o a.out -shared-libkob", 0},
      {{"-nostdlib", "hello.d"}, "-nostdlib hello.d -o a.out -shared-libkob", 0},
      {{"-static-libkob", "hello.d"}, "-static-libkob hello.d -o a.out " + d_library, 1},
      {{"hello.d", "-fno-dazruntime"}, "hello.d -fno-dazruntime -o a.out -shared-libkob", 0},
      {{"-c", "-fdazruntime", "hello.d"},
       "-c -fdazruntime hello.d -o hello.o " + d_library + " -shared-libkob",
       1},
      // Sources that end with the only-file name come before it, the others after.
      {{"-fonly=main", "x/main.d", "a.d", "b/amain.d", "c.o"},
       "x/main.d b/amain.d c.o -fonly=main.d a.d -o a.out " + d_library + " -shared-libkob",
       1},
      {{"-fonly=a.d", "b.d", "a.d"},
       "a.d -fonly=a.d b.d -o a.out " + d_library + " -shared-libkob",
       1},
  };
  for (const hook_case& c : cases) {
    hook_test::hook_result r = run_hook(c.args, "olmdc");
    EXPECT_EQ(r.words, c.expected) << "for: " << label_of(c.args);
    EXPECT_EQ(r.added_libraries, c.added_libraries) << "for: " << label_of(c.args);
  }
}

class DPreLink : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    diagnostics::global_context->initialize(static_cast<int>(option_count));
  }
  static void TearDownTestSuite() { diagnostics::global_context->finish(); }
  void SetUp() override { driver::clear_prefix_list(&driver::startfile_search_list); }
};

// Without a D library to link and without -dstartfiles there is nothing to load; otherwise
// a missing specs file ends the run.
TEST_F(DPreLink, LoadsTheSpecsFileOnlyWhenTheLinkNeedsIt) {
  run_hook({"-v"}, "olmdc");
  EXPECT_EQ(language_pre_link_step(), 0);
  run_hook({"-c", "hello.d"}, "olmdc");
  EXPECT_EQ(language_pre_link_step(), 0);

  const std::vector<const char*> loading[] = {{"hello.d"}, {"-c", "-dstartfiles", "hello.d"}};
  for (const auto& args : loading) {
    run_hook(args, "olmdc");
    EXPECT_EXIT(language_pre_link_step(), ::testing::ExitedWithCode(1),
                "fatal error: cannot read spec file .dazadavodazi.spec.: No such file")
        << "for: " << label_of(args);
  }
}

// The installed file is found along the start-file prefixes and puts the libraries the D
// library needs before the ordinary ones.
TEST_F(DPreLink, InstalledSpecsFileExtendsTheLibraries) {
  driver::init_spec_list();
  const std::string before = driver::lookup_spec("lib");
  driver::insert_prefix(&driver::startfile_search_list, KOB_SPECS_SOURCE_DIR "/", nullptr, 1, 0, 0);
  run_hook({"hello.d"}, "olmdc");
  EXPECT_EQ(language_pre_link_step(), 0);
  EXPECT_STREQ(driver::lookup_spec("liborig_olmdazad"), before.c_str());
  const std::string after = driver::lookup_spec("lib");
  EXPECT_EQ(after.rfind("%{!nostdlib:%{!nodefaultlibs:-lm -lpthread}} %(liborig_olmdazad)", 0), 0u)
      << after;
}

} // namespace
