// Unit Bindo.Validators: the graph-based engine's self-checks under the debug switch -d_V.
// Each validator announces its phase, reports every defect of its kind on the current
// output ("ERROR: " and the checking routine, then the message) and, when it found one,
// raises its group's exception, which ends the binder. Without -d_V they do nothing.
#pragma once

#include "ada/bind/bindo_graphs.h"
#include "ada/bind/elab_order.h"
#include "ada/rtl/exceptions.h"

namespace Bindo::Validators {

namespace Library_Graph_Validators {
inline constexpr Ada::Exceptions::Exception_Data Invalid_Library_Graph_Data{
    "BINDO.VALIDATORS.LIBRARY_GRAPH_VALIDATORS", "INVALID_LIBRARY_GRAPH"};
inline constexpr Ada::Exceptions::Exception_Id Invalid_Library_Graph = &Invalid_Library_Graph_Data;
// Whether a defect was ever reported; never reset.
inline bool Has_Invalid_Data = false;
// Every vertex, then every edge.
void Validate_Library_Graph(Graphs::Library_Graphs::Library_Graph g);
} // namespace Library_Graph_Validators

namespace Invocation_Graph_Validators {
inline constexpr Ada::Exceptions::Exception_Data Invalid_Invocation_Graph_Data{
    "BINDO.VALIDATORS.INVOCATION_GRAPH_VALIDATORS", "INVALID_INVOCATION_GRAPH"};
inline constexpr Ada::Exceptions::Exception_Id Invalid_Invocation_Graph =
    &Invalid_Invocation_Graph_Data;
inline bool Has_Invalid_Data = false;
void Validate_Invocation_Graph(Graphs::Invocation_Graphs::Invocation_Graph ig);
} // namespace Invocation_Graph_Validators

namespace Elaboration_Order_Validators {
inline constexpr Ada::Exceptions::Exception_Data Invalid_Elaboration_Order_Data{
    "BINDO.VALIDATORS.ELABORATION_ORDER_VALIDATORS", "INVALID_ELABORATION_ORDER"};
inline constexpr Ada::Exceptions::Exception_Id Invalid_Elaboration_Order =
    &Invalid_Elaboration_Order_Data;
inline bool Has_Invalid_Data = false;
// Each elaborable unit exactly once: a unit that is not elaborable or is placed again is
// spurious, an elaborable unit not placed is missing.
void Validate_Elaboration_Order(const Elaboration_Order& order);
} // namespace Elaboration_Order_Validators

namespace Cycle_Validators {
inline constexpr Ada::Exceptions::Exception_Data Invalid_Cycle_Data{
    "BINDO.VALIDATORS.CYCLE_VALIDATORS", "INVALID_CYCLE"};
inline constexpr Ada::Exceptions::Exception_Id Invalid_Cycle = &Invalid_Cycle_Data;
inline bool Has_Invalid_Data = false;
// Every recorded cycle: its kind, its length and no edge twice in its path.
void Validate_Cycles(Graphs::Library_Graphs::Library_Graph g);
} // namespace Cycle_Validators

using Cycle_Validators::Validate_Cycles;
using Elaboration_Order_Validators::Validate_Elaboration_Order;
using Invocation_Graph_Validators::Validate_Invocation_Graph;
using Library_Graph_Validators::Validate_Library_Graph;

} // namespace Bindo::Validators
