// Unit Bindo.Augmentation: the invocation edges of the library graph. From every elaboration
// root of the invocation graph whose unit has elaboration code, a depth-first walk over the
// invocations adds an edge to the root's vertex from every other unit whose constructs the
// walk enters, marked when a task activation lies on the way.
#pragma once

#include "ada/bind/bindo_graphs.h"

namespace Bindo::Augmentation {

// Phase Library_Graph_Augmentation over the library graph of INV_GRAPH; nothing (not even
// the phase lines) for a null graph. With -d_L the statistics follow on the current output.
void Augment_Library_Graph(Graphs::Invocation_Graphs::Invocation_Graph inv_graph);

// The statistics of the last augmentation: vertex visits over all roots, and the longest
// path met (in invocation-graph vertices, the root being 1).
Types::Int Total_Visited();
Types::Int Longest_Path();

} // namespace Bindo::Augmentation
