// go mod graph: the module requirement graph, one "from to" edge per line, breadth first.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/modload/modload.h"
#include "golib/bufio/bufio.h"
#include "golib/os/os.h"

namespace modcmd {

base::Command CmdGraph("go mod graph [-go=version]", "print module requirement graph", R"(
Graph prints the module requirement graph, replacements applied, one edge per line: a
module and one of its requirements, each as path@version (the main module without a
version). -go=version loads the graph as that go version would.
)");

namespace {

// Stays empty unless -go is given; runGraph hands it to LoadModGraph as it stands, so empty is a
// valid value there.
goVersionFlag graphGo;

void runGraph(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  if (!args.empty())
    base::Fatalf("go: 'go mod graph' accepts no arguments");
  // The workfile and the two modload globals are set up first, so that they are in force when
  // LoadModGraph runs.
  modload::InitWorkfile();
  modload::ForceUseModules = true;
  modload::RootMode = modload::NeedRoot;
  std::shared_ptr<modload::ModuleGraph> mg = modload::LoadModGraph(ctx, graphGo.Get());

  golib::bufio::Writer w(golib::os::Stdout(), 4096);
  auto format = [&w](const module::Version& m) {
    (void)w.WriteString(m.Path);
    if (!m.Version.empty()) {
      (void)w.WriteString("@");
      (void)w.WriteString(m.Version);
    }
  };
  // A line is written per requirement, not per module, so a module that requires nothing appears
  // only on the right of other edges. Lines collect in w, and the Flush after the walk sends out
  // the remainder.
  mg->WalkBreadthFirst([&](const module::Version& m) {
    for (const module::Version& r : mg->RequiredBy(m).first) {
      format(m);
      (void)w.WriteString(" ");
      format(r);
      (void)w.WriteString("\n");
    }
  });
  (void)w.Flush();
}

} // namespace

void setupGraph() {
  CmdGraph.Run = runGraph;
  CmdGraph.Flag.Var(&graphGo, "go", "");
  base::AddModCommonFlags(CmdGraph.Flag);
}

} // namespace modcmd
