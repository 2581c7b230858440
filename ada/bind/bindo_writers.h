// Unit Bindo.Writers: the graph-based engine's listings (-l, -e, -R and -Ra, shaped by -Z)
// and its debug writers: the ALI invocation data (-d_A), the invocation graph (-d_I), the
// library graph with its components (-d_L) and the cycles (-d_P). Each writer checks its
// own switch and writes to the current output.
#pragma once

#include "ada/bind/bindo_graphs.h"
#include "ada/bind/elab_order.h"
#include "ada/frontend/types.h"

namespace Bindo::Writers {

using Graphs::Invocation_Graphs::Invocation_Graph;
using Graphs::Library_Graphs::Library_Graph;
using Types::Int;

// VALUE right-aligned in WIDTH columns (the digits alone when they do not fit; a minus sign
// is not counted).
void Write_Num(Int value, Int width);
// COUNT blanks, none when COUNT is not positive.
void Write_Spaces(Int count);

// -l: the order, one unit a line.
void Write_Elaboration_Order(const Elaboration_Order& order);
// -e: every edge between units that are neither internal nor predefined, with its reason.
void Write_Dependencies(Library_Graph g);
// -R, -Ra: the units' sources, the last elaborated first, then those of the subunits.
void Write_Unit_Closure(const Elaboration_Order& order);

// -d_A: the units of the ALI tables with their invocation constructs and relations.
void Write_ALI_Tables();
// -d_I: the invocation graph's counts, vertices, edges and elaboration roots.
void Write_Invocation_Graph(Invocation_Graph ig);
// -d_L: the library graph's counts, vertices, edges and components.
void Write_Library_Graph(Library_Graph g);
// -d_P: every cycle of G, or the one CYCLE.
void Write_Cycles(Library_Graph g);
void Write_Cycle(Library_Graph g, Graphs::LGC_Id cycle);

} // namespace Bindo::Writers
