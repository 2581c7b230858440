// Program-state graphs (memory regions, their contents and the pointers between them, as
// an event of a diagnostic path describes them) drawn as dot: regions become clusters or
// tables in HTML-like labels, and each graph edge leaves the value cell of its source and
// ends at the row, cell or table of its destination.
#pragma once

#include <memory>

namespace dot {
struct graph;
}

namespace diagnostics {
class logical_location_manager;
namespace digraphs {
class digraph;
}

namespace state_graphs {

// The manager (null when the context has none) names stack frames; without it frames get
// no title row.
std::unique_ptr<dot::graph> make_state_diagram(const digraphs::digraph& state_graph,
                                               const logical_location_manager* logical_loc_mgr);

} // namespace state_graphs
} // namespace diagnostics
