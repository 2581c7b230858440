// Hand-made package records and a builder that prints nothing, shared by the graph tests.
#pragma once

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/work/action.h"

namespace work::testing_graph {

// example.com/cmd (main) imports a and b; a imports b and unsafe; b imports unsafe.
struct Graph {
  load::Package unsafe, b, a, mainp;
  Graph() {
    cfg::BuildToolchainName = "gc";
    unsafe.ImportPath = unsafe.Name = "unsafe";
    unsafe.Standard = true;
    b.ImportPath = "example.com/b";
    b.Name = "b";
    b.Target = "/gopath/pkg/b.a";
    b.Internal.Imports = {&unsafe};
    a.ImportPath = "example.com/a";
    a.Name = "a";
    a.Target = "/gopath/pkg/a.a";
    a.Internal.Imports = {&b, &unsafe};
    mainp.ImportPath = "example.com/cmd";
    mainp.Name = "main";
    mainp.Target = "/gopath/bin/cmd";
    mainp.Internal.Imports = {&a, &b};
  }
};

struct QuietBuilder : Builder {
  QuietBuilder() {
    WorkDir = "/w";
    Print = [](std::string_view) {};
  }
};

} // namespace work::testing_graph
