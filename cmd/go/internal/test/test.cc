// The go test command node and its help topics.
#include "cmd/go/internal/test/test.h"

#include "golib/context/context.h"

namespace test {

// Registers the go test command: the node carries its help text and run function, and two further
// nodes hold only help topics. Setup has to run before a command line is split, since it fills the
// flag set that testFlags parses against.
void defineTestFlags();
void runTest(golib::context::Context ctx, base::Command& cmd, std::vector<std::string> args);

base::Command
    CmdTest("go test [build/test flags] [packages] [build/test flags & test binary flags]",
            "test packages", R"(
Test compiles the tests of the named packages, runs them and reports the results. See
'go help testflag' and 'go help testfunc'.
)");
base::Command HelpTestflag("testflag", "testing flags", R"(
go test takes its own flags and flags for the test binary, such as -run, -bench, -count,
-cover, -short, -timeout and -v; unknown flags go to the test binary.
)");
base::Command HelpTestfunc("testfunc", "testing functions", R"(
Test files (*_test.go) hold functions TestXxx(t *testing.T), BenchmarkXxx(b *testing.B),
FuzzXxx(f *testing.F) and ExampleXxx with an "Output:" comment, which go test runs.
)");

void Setup() {
  // Guards against a second call, which would define all the flags again on the same flag set.
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdTest.CustomFlags = true;
  defineTestFlags();
  CmdTest.Run = runTest;
}

} // namespace test
