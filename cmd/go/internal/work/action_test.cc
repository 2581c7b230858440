// The action graph over hand-made package records: memoised nodes, installs rewritten in
// place, the run order, failure propagation, and the work directory.
#include "cmd/go/internal/work/action.h"

#include "cmd/go/internal/work/graph_test.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/trace/trace.h"
#include "golib/internal/testenv/temp_dir.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace work {
namespace {

namespace os = golib::os;

using testing_graph::Graph;
using testing_graph::QuietBuilder;

// A run trims the build cache, so the tests get one of their own, made before the first
// test and removed after the last. Only TearDown removes it: the children of death tests
// end with exit, which destroys the environment but never calls TearDown.
std::string testCache;

class CacheEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    auto [dir, err] = os::MkdirTemp("", "work-test");
    ASSERT_EQ(err, nullptr);
    dir_ = dir;
    testCache = dir_ + "/cache";
    setenv("GOCACHE", testCache.c_str(), 1);
  }
  void TearDown() override { (void)os::RemoveAll(dir_); }

private:
  std::string dir_;
};
// The pointer is kept just so that the registration runs during static initialisation, ahead of
// the tests. GoogleTest owns the environment once it is registered, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const cacheEnvironment =
    ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

TEST(CompileAction, MemoisedNodesAndInstalls) {
  Graph g;
  QuietBuilder b;
  Action* ab = b.CompileAction(ModeBuild, ModeBuild, &g.b);
  EXPECT_EQ(b.CompileAction(ModeBuild, ModeBuild, &g.b), ab);
  EXPECT_EQ(ab->Mode, "build");
  EXPECT_EQ(ab->Objdir, "/w/b001/");
  ASSERT_EQ(ab->Deps.size(), 1u);
  EXPECT_EQ(ab->Deps[0]->Mode, "built-in package");
  EXPECT_FALSE(ab->Deps[0]->Func);

  // The install takes over the node: a later build request finds the install and the
  // build below it.
  Action* inst = b.CompileAction(ModeInstall, ModeBuild, &g.b);
  // The rewrite keeps the node's address, so pointers taken earlier now lead to the install: from
  // here on ab->Mode reads build-install too. The original build moves to a node of its own below
  // it and keeps its object directory b001.
  EXPECT_EQ(inst, ab);
  EXPECT_EQ(inst->Mode, "build-install");
  EXPECT_EQ(inst->Target, "/gopath/pkg/b.a");
  ASSERT_EQ(inst->Deps.size(), 1u);
  Action* build = inst->Deps[0];
  EXPECT_EQ(build->Mode, "build");
  EXPECT_EQ(build->Objdir, "/w/b001/");
  EXPECT_EQ(b.CompileAction(ModeBuild, ModeBuild, &g.b), inst);
  EXPECT_EQ(b.CompileAction(ModeInstall, ModeBuild, &g.b), inst);

  // A main package is never installed as an archive.
  Action* m = b.CompileAction(ModeInstall, ModeInstall, &g.mainp);
  EXPECT_EQ(m->Mode, "build");
  EXPECT_EQ(m->Deps[0]->Mode, "build-install");

  // The compiler driver's standard packages come prebuilt.
  cfg::BuildToolchainName = "kobgo";
  load::Package fmt;
  fmt.ImportPath = fmt.Name = "fmt";
  fmt.Standard = true;
  fmt.Target = "/usr/lib/go/fmt.a";
  Action* af = b.CompileAction(ModeBuild, ModeBuild, &fmt);
  EXPECT_EQ(af->Mode, "kobgo stdlib");
  EXPECT_EQ(af->Target, "/usr/lib/go/fmt.a");
}

TEST(NewObjdir, Numbering) {
  QuietBuilder b;
  EXPECT_EQ(b.NewObjdir(), "/w/b001/");
  EXPECT_EQ(b.NewObjdir(), "/w/b002/");
  for (int i = 3; i < 1000; i++)
    b.NewObjdir();
  // The width of three is a minimum, not a limit. Two calls above and 997 in the loop use up b001
  // to b999, so the thousandth call has to give four digits.
  EXPECT_EQ(b.NewObjdir(), "/w/b1000/");
}

TEST(Do, PostOrderWithOneWorker) {
  Graph g;
  QuietBuilder b;
  std::vector<std::string> order;
  // compileFunc is shared by the whole namespace, and this lambda refers to locals of the test. A
  // test that runs compile actions therefore installs its own function before calling Do.
  compileFunc = [&](Builder&, golib::context::Context, Action& a) -> golib::error {
    order.push_back(a.Package->ImportPath);
    return nullptr;
  };
  // One worker makes the order repeatable and lets the callback append to the vector without a
  // lock.
  cfg::BuildP = 1;
  Action root;
  root.Mode = "nop";
  // The command comes first in the list, yet a and b must be compiled ahead of it. The second
  // request for a returns the node already made under the command, so a appears once in the order,
  // not twice.
  root.Deps = {b.CompileAction(ModeBuild, ModeBuild, &g.mainp),
               b.CompileAction(ModeBuild, ModeBuild, &g.a)};
  b.Do(golib::context::Background(), &root);
  EXPECT_EQ(order, (std::vector<std::string>{"example.com/b", "example.com/a", "example.com/cmd"}));
}

TEST(Do, FailuresAndExitStatus) {
  // An ordinary error is printed and gives status 1. errPrintedOutput stands for a failure whose
  // text has already been shown, so nothing more is printed and the status is 2.
  struct {
    golib::error err;
    int status;
    const char* message;
  } cases[] = {
      {golib::errors::New("go build example.com/b: boom"), 1, "^go build example.com/b: boom\n$"},
      {errPrintedOutput, 2, "^$"},
  };
  for (const auto& c : cases) {
    // Runs in a death-test child, because the exit status that Do records belongs to the whole
    // process and would otherwise stay set for the tests that follow.
    auto run = [&c] {
      Graph g;
      QuietBuilder b;
      std::vector<std::string> ran;
      compileFunc = [&](Builder&, golib::context::Context, Action& a) -> golib::error {
        ran.push_back(a.Package->ImportPath);
        return a.Package == &g.b ? c.err : nullptr;
      };
      // Four workers share the callback, but ran needs no lock: a waits for b, and once b has
      // failed a's compile is not called.
      cfg::BuildP = 4;
      Action* aa = b.CompileAction(ModeBuild, ModeBuild, &g.a);
      Action vet;
      vet.Mode = "vet";
      // IgnoreFail lets vet run although its dependency failed. The failure still reaches it: b
      // fails, aa is marked Failed without compiling, and vet finds its own Failed set when its
      // function starts.
      vet.IgnoreFail = true;
      vet.Deps = {aa};
      bool vetRan = false, vetSawFailure = false;
      vet.Func = [&](Builder&, golib::context::Context, Action& v) -> golib::error {
        vetRan = true;
        vetSawFailure = v.Failed;
        return nullptr;
      };
      b.Do(golib::context::Background(), &vet);
      bool ok =
          ran == std::vector<std::string>{"example.com/b"} && aa->Failed && vetRan && vetSawFailure;
      // Neither case expects 99, so broken propagation cannot pass for the wanted exit.
      std::exit(ok ? base::GetExitStatus() : 99);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(c.status), c.message);
  }
}

TEST(Do, TraceSpansAndCacheTrim) {
  // Made in the parent and used by the child. The child leaves through exit, which skips the
  // destructors of locals, so the directory and the trace survive for the parent to read.
  testenv::TempDir dir("work-do-trace");
  std::string traceFile = dir / "trace.json";
  std::string trimFile = testCache + "/trim.txt";
  auto run = [&] {
    auto tr = trace::Start(golib::context::Background(), traceFile);
    if (tr.err)
      std::exit(98);
    Graph g;
    QuietBuilder b;
    compileFunc = [](Builder&, golib::context::Context, Action&) -> golib::error {
      return nullptr;
    };
    cfg::BuildP = 2;
    Action root;
    root.Mode = "nop";
    root.Target = "x";
    root.Deps = {b.CompileAction(ModeBuild, ModeBuild, &g.a)};
    // go list leaves the cache alone; any other run trims it.
    (void)os::Remove(trimFile);
    b.IsCmdList = true;
    b.Do(tr.ctx, &root);
    bool listTrimmed = os::Stat(trimFile).err == nullptr;
    QuietBuilder b2;
    Action root2;
    root2.Mode = "nop";
    root2.Target = "y";
    root2.Deps = {b2.CompileAction(ModeBuild, ModeBuild, &g.b)};
    b2.Do(tr.ctx, &root2);
    bool trimmed = os::Stat(trimFile).err == nullptr;
    (void)tr.close();
    // The codes tell failures apart: 98 when the trace cannot be started, 97 when the trimming is
    // wrong. The list run must leave trim.txt absent and the second run must create it.
    std::exit(!listTrimmed && trimmed ? 0 : 97);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
  std::string text = os::ReadFile(traceFile).value;
  for (const char* name :
       {"\"exec.Builder.Do (nop x)\"", "\"exec.Builder.Do (nop y)\"",
        "\"Executing action (build example.com/a)\"", "\"Executing action (build example.com/b)\""})
    EXPECT_NE(text.find(name), std::string::npos) << name << " in\n" << text;
  // A's compile waits for b's: the trace draws that dependency as a flow.
  EXPECT_NE(text.find("\"ph\":\"s\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Executing action (built-in"), std::string::npos) << text;
}

TEST(Do, InterruptStopsTheWorkers) {
  auto run = [] {
    Graph g;
    QuietBuilder b;
    int ran = 0;
    compileFunc = [&](Builder&, golib::context::Context, Action&) -> golib::error {
      ran++;
      return nullptr;
    };
    cfg::BuildP = 3;
    // Closed before Do starts, so the workers find the interrupt waiting. This happens in the
    // child, which keeps the other tests free of it.
    base::Interrupted().Close();
    b.Do(golib::context::Background(), b.CompileAction(ModeBuild, ModeBuild, &g.a));
    // Packs two results into one code: status 1 with no compile gives 1 * 10 + 0 = 10, whereas
    // status 1 after compiling both packages would give 12.
    std::exit(base::GetExitStatus() * 10 + ran);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(10), "");
}

TEST(Do, ActionGraphFile) {
  auto [tmp, terr] = os::MkdirTemp("", "work-graph");
  ASSERT_EQ(terr, nullptr);
  cfg::DebugActiongraph = tmp + "/graph.json";
  Graph g;
  QuietBuilder b;
  std::string during;
  compileFunc = [&](Builder& bb, golib::context::Context, Action& a) -> golib::error {
    // Reading the file from inside a compile catches the graph as written before the run, with b
    // as ID 0 and its built-in dependency as ID 1.
    during = os::ReadFile(cfg::DebugActiongraph).value;
    return bb.runOut(&a, "/", {}, {"true", a.Package->Name}).err;
  };
  cfg::BuildP = 1;
  b.Do(golib::context::Background(), b.CompileAction(ModeBuild, ModeBuild, &g.b));
  std::string after = os::ReadFile(cfg::DebugActiongraph).value;
  cfg::DebugActiongraph.clear();
  (void)os::RemoveAll(tmp);

  // Written before the run without times, and again after it with them.
  EXPECT_NE(during.find("[\n\t{\n\t\t\"ID\": 0,\n\t\t\"Mode\": \"build\",\n\t\t\"Package\": "
                        "\"example.com/b\",\n\t\t\"Deps\": [\n\t\t\t1\n\t\t],"),
            std::string::npos)
      << during;
  // This is how an unset time prints. After the run no node may show it, not even the built-in one
  // that has no Func.
  EXPECT_NE(during.find("\"TimeDone\": \"0001-01-01T00:00:00Z\""), std::string::npos) << during;
  EXPECT_NE(after.find("\"TimeDone\""), std::string::npos) << after;
  EXPECT_EQ(after.find("0001-01-01"), std::string::npos) << after;
  EXPECT_NE(after.find("\"Cmd\": [\n\t\t\t\"true b\"\n\t\t]"), std::string::npos) << after;
  EXPECT_NE(after.find("\"Mode\": \"built-in package\""), std::string::npos) << after;
}

TEST(Do, RefusesGoFileForActionGraph) {
  auto refuse = [] {
    cfg::DebugActiongraph = "x.go";
    QuietBuilder b;
    Action root;
    b.Do(golib::context::Background(), &root);
  };
  EXPECT_EXIT(refuse(), testing::ExitedWithCode(1),
              "^go: refusing to write action graph to x.go\n$");
}

TEST(Init, WorkDirectory) {
  std::string tmp;
  {
    auto [dir, err] = os::MkdirTemp("", "work-init");
    ASSERT_EQ(err, nullptr);
    tmp = dir;
  }
  (void)os::Setenv("GOTMPDIR", tmp);
  cfg::Goos = "linux";
  cfg::Goarch = "ppc64le";
  cfg::BuildContext.BuildTags.clear();

  // Sets the flag, makes the work directory, records its name and exits.
  auto initAndExit = [&tmp](bool* flag) {
    *flag = true;
    Builder b;
    b.Init();
    (void)os::WriteFile(tmp + "/made", b.WorkDir, 0666);
    base::Exit();
  };

  // Made inside GOTMPDIR, announced under -x, removed at exit.
  EXPECT_EXIT(initAndExit(&cfg::BuildX), testing::ExitedWithCode(0),
              "^WORK=" + tmp + "/go-build[0-9]+\n$");
  auto [made, err] = os::ReadFile(tmp + "/made");
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(made.rfind(tmp + "/go-build", 0), 0u);
  EXPECT_NE(os::Stat(made).err, nullptr) << "removed at exit";

  // Kept with -work.
  EXPECT_EXIT(initAndExit(&cfg::BuildWork), testing::ExitedWithCode(0), "^WORK=");
  made = os::ReadFile(tmp + "/made").value;
  EXPECT_EQ(os::Stat(made).err, nullptr);

  // Under -n nothing is made.
  (void)os::RemoveAll(tmp);
  (void)os::Mkdir(tmp, 0777);
  cfg::BuildN = true;
  Builder b;
  b.Init();
  cfg::BuildN = false;
  EXPECT_EQ(b.WorkDir, "$WORK");
  EXPECT_EQ(b.NewObjdir(), "$WORK/b001/");
  // tmp was emptied before this step because the kept work directory and the file made were still
  // in it; a count of zero now shows that Init created nothing.
  EXPECT_EQ(os::ReadDir(tmp).value.size(), 0u);
  (void)os::RemoveAll(tmp);
  (void)os::Unsetenv("GOTMPDIR");
}

TEST(Init, Refusals) {
  cfg::BuildN = true;
  auto commaTag = [] {
    // One element holding a comma is enough for the refusal, even next to a well-formed one. The
    // tags are set in the child, so the next case starts without them.
    cfg::BuildContext.BuildTags = {"a,b", "c"};
    Builder().Init();
  };
  EXPECT_EXIT(commaTag(), testing::ExitedWithCode(2),
              "^go: -tags space-separated list contains comma\n$");
  EXPECT_EXIT(
      {
        cfg::Goarch = "vax";
        Builder().Init();
      },
      testing::ExitedWithCode(2), "^go: unsupported GOOS/GOARCH pair linux/vax\n$");
  cfg::BuildN = false;
}

} // namespace
} // namespace work
