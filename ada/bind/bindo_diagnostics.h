// Unit Bindo.Circularity_Diagnostics: why the graph-based engine could not place every
// unit. The most significant recorded cycle of the library graph (every cycle, most
// significant first, with -d_C) is explained as an error followed by information lines: the
// reason, the chain of dependencies that closes the cycle (with the invocation paths when
// the compiler recorded full paths) and suggestions for breaking it.
#pragma once

#include "ada/bind/bindo_graphs.h"

namespace Bindo::Circularity_Diagnostics {

// Finds the cycles of INV_GRAPH's library graph and reports them; one error per cycle.
void Diagnose_Circularities(Graphs::Invocation_Graphs::Invocation_Graph inv_graph);

} // namespace Bindo::Circularity_Diagnostics
