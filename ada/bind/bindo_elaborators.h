// Unit Bindo.Elaborators: the graph-based elaboration engine's run. It collects the
// elaborable units, builds and augments both graphs, finds the library graph's components
// and places units one component at a time: at each step the best vertex whose predecessors
// are all placed (Elaborate_Body specs before their bodies, then predefined, internal and
// preelaborated units, then the smaller name), or, for units of the dynamic elaboration
// model, the best vertex that waits only on invocation edges. When units remain the cycles
// are diagnosed and the run raises Types.Unrecoverable_Error. -d_T traces every step.
#pragma once

#include "ada/bind/bindo_graphs.h"
#include "ada/bind/elab_order.h"

#include <cstdint>

namespace Bindo::Elaborators {

enum Elaboration_Order_Status : uint8_t {
  Order_Has_Circularity,
  Order_Has_Elaborate_All_Circularity,
  Order_OK
};

// The engine's entry (phase Unit_Elaboration): fills ORDER and the Elab_Position of every
// unit placed, or diagnoses the circularity and raises Types.Unrecoverable_Error.
void Elaborate_Units(Elaboration_Order& order);

// The elaboration proper over a graph whose components are found.
Elaboration_Order_Status Elaborate_Library_Graph(Graphs::Library_Graphs::Library_Graph g,
                                                 Elaboration_Order& order);

} // namespace Bindo::Elaborators
