// Unit Bindo.Builders: the two graphs of the graph-based elaboration engine made from the ALI
// tables. The library graph gets one vertex per elaborable unit, the spec-before-body edges,
// one edge per with clause (Elaborate, Elaborate_All or plain) and the forced edges of the
// forced-order file of -f; the invocation graph one vertex per construct and one edge per
// relation whose target lies in an elaborable unit. The caller owns and destroys both.
#pragma once

#include "ada/bind/bindo_graphs.h"

namespace Bindo::Builders {

// Phase Library_Graph_Construction. The units must be collected (Bindo.Units). Every forced
// edge writes "pred <-- succ" on the current output; forced-order entries naming no unit or
// a run-time unit write a line and are skipped, a duplicate is a binder error.
Graphs::Library_Graphs::Library_Graph Build_Library_Graph();

// Phase Invocation_Graph_Construction, over LIB_GRAPH made by Build_Library_Graph.
Graphs::Invocation_Graphs::Invocation_Graph
Build_Invocation_Graph(Graphs::Library_Graphs::Library_Graph lib_graph);

} // namespace Bindo::Builders
