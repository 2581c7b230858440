// Program-state graphs to dot. Regions that hold other regions (globals, code, heap, ...)
// become clusters; a stack, a heap buffer or a variable becomes one table whose rows are
// its contents, indented by nesting depth. Ports recorded while the tables are written
// anchor the edges afterwards, so an edge is drawn only when both of its ends were drawn.
#include "diagnostics/digraphs/state_graphs_to_dot.h"

#include "diagnostics/client_hooks.h"
#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/dot/dot.h"
#include "diagnostics/xml/xml.h"
#include "libutil/check.h"

#include <libintl.h>

#include <map>
#include <set>
#include <string>

namespace diagnostics::state_graphs {

namespace {

using digraphs::digraph;
using state_node = digraphs::node;
namespace keys = properties::state_node;

// Null means the state has no colour of its own, and the two callers treat that differently: the
// constructor leaves the edge without a color attribute, while add_title_tr falls back to the
// colour of its style. A new state needs a case here, or control runs on to the unreachable
// marker.
const char* get_color_for_dynalloc_state(node_dynalloc_state state) {
  switch (state) {
  case node_dynalloc_state::unknown:
  case node_dynalloc_state::nonnull:
    return nullptr;
  case node_dynalloc_state::unchecked:
    return "#ec7a08";
  case node_dynalloc_state::freed:
    return "#cc0000";
  }
  KOB_UNREACHABLE();
}

// Graphviz draws a box around a subgraph only when its name begins with "cluster", hence the
// prefix for regions. Tables use the bare id, which also forms the first part of each port address
// in them.
dot::id dot_id_for_state_node(const state_node& n, bool with_prefix) {
  if (with_prefix)
    return dot::id("cluster_" + n.get_id());
  return dot::id(n.get_id());
}

// Counts levels, not edges: a leaf gives 1, and a stack holding a frame, a variable and a field
// gives 4. Children that are later left out of the table count too, so the result is an upper
// bound on the depth drawn.
int max_depth(const state_node& n) {
  int deepest = 0;
  for (size_t i = 0; i < n.get_num_children(); i++) {
    int d = max_depth(n.get_child(i));
    if (d > deepest)
      deepest = d;
  }
  return 1 + deepest;
}

// Leaves the font tag open; the caller has to pop it.
void push_blue_font(xml::printer& xp) {
  xp.push_tag("font", false);
  xp.set_attr("color", "blue");
}

// A cell holding text in a blue font, closed again.
void add_blue_text(xml::printer& xp, const std::string& text) {
  push_blue_font(xp);
  xp.add_text(text);
  xp.pop_tag("font");
}

// All the work happens in the constructor, which turns the graph into statements of the base
// class. The two sets tell the table code which nodes need a port, and the two maps hand the
// recorded ports back to the edge loop. Nodes are keyed by address, so the graph must not change
// during construction.
class state_diagram : public dot::graph {
public:
  state_diagram(const digraph& g, const logical_location_manager* logical_loc_mgr);

private:
  void add_state_node(dot::subgraph& parent, const state_node& n);
  void on_node_in_table(const dot::id& table_id, xml::printer& xp, const state_node& n, int depth,
                        int num_columns);
  void add_title_tr(const dot::id& table_id, xml::printer& xp, const state_node& n, int num_columns,
                    const std::string& title, int style, node_dynalloc_state state);
  void add_content_row(const dot::id& table_id, xml::printer& xp, const state_node& n,
                       node_kind kind, int depth);
  void add_source_port(const dot::id& table_id, xml::printer& xp, const state_node& n);
  void add_destination_port(const dot::id& table_id, xml::printer& xp, const state_node& n);

  const logical_location_manager* m_logical_loc_mgr;
  std::set<const state_node*> m_src_nodes;
  std::set<const state_node*> m_dst_nodes;
  std::map<const state_node*, dot::node_id> m_src_node_to_port_id;
  std::map<const state_node*, dot::node_id> m_dst_node_to_port_id;
};

state_diagram::state_diagram(const digraph& g, const logical_location_manager* logical_loc_mgr)
    : m_logical_loc_mgr(logical_loc_mgr) {
  // Node defaults in dot affect nodes that come later in the text, so this statement goes in
  // first.
  auto defaults = std::make_unique<dot::attr_stmt>(dot::attr_stmt::kind::node);
  defaults->set_attr("shape", "plaintext");
  add_stmt(std::move(defaults));

  // The edge ends must be known before any table is written, because the port methods do nothing
  // for a node missing from these sets.
  for (size_t i = 0; i < g.get_num_edges(); i++) {
    const digraphs::edge& e = g.get_edge(i);
    m_src_nodes.insert(&e.get_src_node());
    m_dst_nodes.insert(&e.get_dst_node());
  }

  std::unique_ptr<dot::subgraph> regions = dot::make_subgraph(dot::id("cluster_memory_regions"));
  for (size_t i = 0; i < g.get_num_nodes(); i++)
    add_state_node(*regions, g.get_node(i));
  add_stmt(std::move(regions));

  // Runs after the regions, since drawing them is what fills the port maps. A lookup misses when
  // the source has no value cell, or when the destination is a cluster, is padding, or lies
  // beneath a node whose value hid its children.
  for (size_t i = 0; i < g.get_num_edges(); i++) {
    const digraphs::edge& e = g.get_edge(i);
    auto src = m_src_node_to_port_id.find(&e.get_src_node());
    auto dst = m_dst_node_to_port_id.find(&e.get_dst_node());
    if (src == m_src_node_to_port_id.end() || dst == m_dst_node_to_port_id.end())
      continue;
    auto es = std::make_unique<dot::edge_stmt>(src->second, dst->second);
    // The state is read from the destination node itself, not from a buffer that contains it.
    if (const char* color =
            get_color_for_dynalloc_state(e.get_dst_node().get_property(keys::dynalloc_state)))
      es->set_attr("color", color);
    add_stmt(std::move(es));
  }
}

// Clusters recurse through this method; a stack, buffer or variable ends that recursion and passes
// its whole subtree to on_node_in_table.
void state_diagram::add_state_node(dot::subgraph& parent, const state_node& n) {
  const node_kind kind = n.get_property(keys::kind);
  if (kind != node_kind::stack && kind != node_kind::dynalloc_buffer &&
      kind != node_kind::variable) {
    std::unique_ptr<dot::subgraph> sg = dot::make_subgraph(dot_id_for_state_node(n, true));
    const char* label = nullptr;
    if (kind == node_kind::globals)
      label = gettext("Globals");
    else if (kind == node_kind::code)
      label = gettext("Code");
    else if (kind == node_kind::heap)
      label = gettext("Heap");
    // Other kinds, such as thread_local_, still get a cluster, just without a label.
    if (label)
      sg->add_attr("label", dot::id(label));
    for (size_t i = 0; i < n.get_num_children(); i++)
      add_state_node(*sg, n.get_child(i));
    parent.add_stmt(std::move(sg));
    return;
  }

  xml::element table("table");
  xml::printer xp(table, true);
  xp.set_attr("border", "0");
  xp.set_attr("cellborder", "1");
  xp.set_attr("cellspacing", "0");
  dot::id table_id = dot_id_for_state_node(n, false);
  // A row has up to three cells (name, type, value) after its indent. The deepest node sits at
  // max_depth - 1, so the widest row spans max_depth + 2 columns: with 4 levels, an indent of 3
  // plus 3 cells makes 6.
  on_node_in_table(table_id, xp, n, 0, max_depth(n) + 2);
  auto ns = std::make_unique<dot::node_stmt>(table_id);
  ns->set_attr("shape", "plaintext");
  // The id constructor turns the table into text at this point, so every row has to be in place
  // before it.
  ns->set_attr("label", dot::id(table));
  parent.add_stmt(std::move(ns));
}

// Writes the rows for n, then those of its children one level deeper. All nodes of one table share
// table_id and num_columns, and a title row spans the full width at whatever depth it occurs.
void state_diagram::on_node_in_table(const dot::id& table_id, xml::printer& xp, const state_node& n,
                                     int depth, int num_columns) {
  const node_kind kind = n.get_property(keys::kind);
  bool show_children = true;
  switch (kind) {
  case node_kind::stack:
    add_title_tr(table_id, xp, n, num_columns, "Stack", 0, node_dynalloc_state::unknown);
    break;
  // Without a location, a manager or a name the title row is dropped, but the children still
  // follow at the same depth as with a title.
  case node_kind::stack_frame:
    // The frame is titled by its function's short name.
    if (n.get_logical_location() && m_logical_loc_mgr) {
      label_text name = m_logical_loc_mgr->get_short_name(n.get_logical_location());
      if (name.text)
        add_title_tr(table_id, xp, n, num_columns, std::string("Frame: ") + name.text, 1,
                     node_dynalloc_state::unknown);
      // The title was built as a separate std::string, so the label can be released here.
      name.release();
    }
    break;
  case node_kind::dynalloc_buffer: {
    const node_dynalloc_state state = n.get_property(keys::dynalloc_state);
    const char* extents = n.get_property(keys::dynamic_extents);
    const char* type = n.get_property(keys::type);
    std::string title;
    if (state == node_dynalloc_state::freed) {
      title = "Freed buffer";
    } else if (state == node_dynalloc_state::unchecked) {
      if (type && extents)
        title = std::string(type) + " (unchecked " + extents + " byte allocation)";
      else if (extents)
        title = std::string("Unchecked ") + extents + " byte allocation";
    } else {
      if (type && extents)
        title = std::string(type) + " (" + extents + " byte allocation)";
      else if (type)
        title = type;
      else if (extents)
        title = std::string(extents) + " byte allocation";
    }
    add_destination_port(table_id, xp, n);
    add_title_tr(table_id, xp, n, num_columns, title, 1, state);
    break;
  }
  // Returning here drops the node together with everything below it, and no port is recorded.
  case node_kind::padding:
  case node_kind::other:
    return;
  default:
    add_content_row(table_id, xp, n, kind, depth);
    // A node with a value is shown by that value alone; its children get neither rows nor ports.
    show_children = !n.get_property(keys::value_str);
    break;
  }
  if (show_children)
    for (size_t i = 0; i < n.get_num_children(); i++)
      on_node_in_table(table_id, xp, n.get_child(i), depth + 1, num_columns);
}

void state_diagram::add_content_row(const dot::id& table_id, xml::printer& xp, const state_node& n,
                                    node_kind kind, int depth) {
  xp.push_tag("tr", true);
  add_destination_port(table_id, xp, n);
  // The indent is one blank cell spanning depth columns. At depth 0 there is nothing to span, so
  // the row starts with its first real cell.
  if (depth > 0) {
    xp.push_tag("td", false);
    xp.set_attr("colspan", std::to_string(depth));
    xp.add_text(" ");
    xp.pop_tag("td");
  }
  // Other kinds that reach this method get no name cell. An element must carry an index, a field
  // or variable a name; the checks stop the program otherwise.
  if (kind == node_kind::field || kind == node_kind::element || kind == node_kind::variable) {
    std::string text;
    if (kind == node_kind::element) {
      const char* index = n.get_property(keys::index);
      KOB_CHECK(index);
      text = std::string("[") + index + "]";
    } else {
      const char* name = n.get_property(keys::name);
      KOB_CHECK(name);
      text = kind == node_kind::field ? std::string(".") + name : std::string(name);
    }
    xp.push_tag("td", false);
    add_destination_port(table_id, xp, n);
    add_blue_text(xp, text);
    xp.pop_tag("td");
  }
  if (const char* type = n.get_property(keys::type)) {
    xp.push_tag("td", false);
    xp.set_attr("align", "right");
    add_blue_text(xp, type);
    xp.pop_tag("td");
  }
  if (const char* value = n.get_property(keys::value_str)) {
    xp.push_tag("td", false);
    xp.set_attr("align", "left");
    // Has to run while the value cell is the open tag, because the port attribute is set on the
    // current element.
    add_source_port(table_id, xp, n);
    add_blue_text(xp, value);
    xp.pop_tag("td");
  }
  xp.pop_tag("tr");
}

void state_diagram::add_title_tr(const dot::id& table_id, xml::printer& xp, const state_node& n,
                                 int num_columns, const std::string& title, int style,
                                 node_dynalloc_state state) {
  xp.push_tag("tr", true);
  xp.push_tag("td", false);
  xp.set_attr("colspan", std::to_string(num_columns));
  xp.set_attr("cellpadding", "5");
  const char* bgcolor = get_color_for_dynalloc_state(state);
  // A coloured state wins over the style, so a freed buffer is red although it is passed style 1.
  // Style 0 is used for the stack, 1 for frames and buffers.
  if (!bgcolor) {
    KOB_CHECK(style == 0 || style == 1);
    bgcolor = style == 0 ? "#0088ce" : "#393f44";
  }
  xp.set_attr("bgcolor", bgcolor);
  xp.push_tag("font", false);
  xp.set_attr("color", "white");
  xp.add_text(title.empty() ? " " : title);
  xp.pop_tag("font");
  // The font tag is closed by now, so the port lands on the cell.
  add_destination_port(table_id, xp, n);
  xp.pop_tag("td");
  xp.pop_tag("tr");
}

// Records where edges leave n: the east side of its value cell. Node p in table stack becomes
// stack:p:e.
void state_diagram::add_source_port(const dot::id& table_id, xml::printer& xp,
                                    const state_node& n) {
  if (!m_src_nodes.count(&n))
    return;
  m_src_node_to_port_id.emplace(
      &n, dot::node_id(table_id, dot::port(dot::id(n.get_id()), dot::compass_pt::e)));
  xp.set_attr("port", n.get_id());
}

void state_diagram::add_destination_port(const dot::id& table_id, xml::printer& xp,
                                         const state_node& n) {
  if (!m_dst_nodes.count(&n))
    return;
  // No compass point is given, so dot chooses the side. Repeated calls for one node are harmless
  // to the map: emplace keeps the first entry, and later ones would be equal.
  m_dst_node_to_port_id.emplace(&n, dot::node_id(table_id, dot::port(dot::id(n.get_id()))));
  xp.set_attr("port", n.get_id());
}

} // namespace

std::unique_ptr<dot::graph> make_state_diagram(const digraph& state_graph,
                                               const logical_location_manager* logical_loc_mgr) {
  // The diagram is finished once constructed; printing it reads neither the graph nor the manager.
  return std::make_unique<state_diagram>(state_graph, logical_loc_mgr);
}

} // namespace diagnostics::state_graphs
