// Directed graphs to dot: the plain converter and the control-flow-graph style.
#include "diagnostics/digraphs/digraphs_to_dot.h"

#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/dot/dot.h"
#include "diagnostics/xml/xml.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace diagnostics::digraphs {

// ---- the plain converter ----

std::unique_ptr<dot::graph> dot_converter::make_dot_graph(const digraph& g) {
  // The order of passes matters. All edge ends are collected first, because both the form of a
  // node statement and its dot id depend on m_endpoints. Top-level nodes follow, each bringing its
  // nested nodes, and edges come last.
  auto result = std::make_unique<dot::graph>();
  if (const std::string* desc = g.get_description())
    result->m_stmt_list.add_attr(dot::id("label"), dot::id(*desc));
  for (size_t i = 0; i < g.get_num_edges(); i++) {
    const edge& e = g.get_edge(i);
    // Stores addresses, not ids, so two nodes sharing an id are told apart. Ends may be nested at
    // any depth.
    m_endpoints.insert(&e.get_src_node());
    m_endpoints.insert(&e.get_dst_node());
  }
  for (size_t i = 0; i < g.get_num_nodes(); i++)
    result->add_stmt(make_node_stmt(g.get_node(i)));
  for (size_t i = 0; i < g.get_num_edges(); i++)
    result->add_stmt(make_edge_stmt(g.get_edge(i)));
  return result;
}

// Valid only once make_dot_graph has filled m_endpoints; before that every node would get the
// cluster form. Graphviz draws a box around a subgraph only when its name starts with "cluster",
// so "outer" without edges becomes "cluster_outer".
dot::id dot_converter::dot_id_for_node(const node& n) const {
  if (m_endpoints.count(&n))
    return dot::id(n.get_id());
  return dot::id("cluster_" + n.get_id());
}

dot::node_id dot_converter::dot_node_id_for_node(const node& n, const char* compass) const {
  dot::compass_pt pt;
  // pt is read only after a successful parse. A null or unknown compass name falls through to an
  // id without a port.
  if (compass && dot::parse_compass_pt(compass, &pt))
    return dot::node_id(dot_id_for_node(n), dot::port(pt));
  return dot::node_id(dot_id_for_node(n));
}

// Recursion follows the nesting that the graph's producer built; graphs never come from
// outside input.
std::unique_ptr<dot::stmt> dot_converter::make_node_stmt(const node& n) {
  // A dot node cannot contain others, so the children of an edge end are not visited.
  if (m_endpoints.count(&n)) {
    auto ns = std::make_unique<dot::node_stmt>(dot_id_for_node(n));
    if (const std::string* label = n.get_label())
      ns->set_label(dot::id(*label));
    // The hook runs after the label is set, so that a subclass can put its own label in place, as
    // the control-flow style does for basic blocks.
    style_node(n, *ns);
    return ns;
  }
  std::unique_ptr<dot::subgraph> sg = dot::make_subgraph(dot_id_for_node(n));
  if (const std::string* label = n.get_label())
    sg->add_attr(dot::id("label"), dot::id(*label));
  // Styled before the children are added, so the cluster's attributes stand ahead of its nested
  // statements. In dot, a nested subgraph starts with the attributes its parent has at that point.
  style_subgraph(n, *sg);
  for (size_t i = 0; i < n.get_num_children(); i++)
    sg->add_stmt(make_node_stmt(n.get_child(i)));
  return sg;
}

std::unique_ptr<dot::edge_stmt> dot_converter::make_edge_stmt(const edge& e) {
  auto es = std::make_unique<dot::edge_stmt>(dot_node_id_for_node(e.get_src_node(), nullptr),
                                             dot_node_id_for_node(e.get_dst_node(), nullptr));
  if (const std::string* label = e.get_label())
    es->set_label(dot::id(*label));
  // Comes after the edge's own label, since the hook may set the label again from a probability.
  style_edge(e, *es);
  return es;
}

std::unique_ptr<dot_converter> make_converter(const digraph& g) {
  const char* kind = g.get_graph_kind();
  // The null test must come first: a graph without a kind gives null, which strcmp cannot take.
  if (kind && std::strcmp(kind, "cfg") == 0)
    return std::make_unique<cfg_dot_converter>();
  return std::make_unique<dot_converter>();
}

// ---- the control-flow-graph style ----

namespace {

// An absent property and one of the wrong JSON kind both read as null, and so count as no match.
bool string_property_is(const object& o, const json::string_property& key, const char* value) {
  const char* v = o.get_property(key);
  return v && std::strcmp(v, value) == 0;
}

// The first basic block of the kind, in ascending id order.
const node* find_basic_block(const digraph& g, const char* kind) {
  // Walks the index instead of the top-level nodes, because basic blocks usually sit inside
  // function or loop nodes and the index reaches those too.
  for (const auto& entry : g.get_node_index()) {
    const node& n = *entry.second;
    if (string_property_is(n, properties::cfg::node_kind, "basic_block") &&
        string_property_is(n, properties::cfg::basic_block_kind, kind))
      return &n;
  }
  return nullptr;
}

// fmt must hold exactly one %li, matching the cast to long. For example "[%li%%]" with 75 gives
// "[75%]".
std::string format_integer(const char* fmt, int64_t v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, static_cast<long>(v));
  return buf;
}

// Adds one row with a single left-aligned cell. The attribute applies to the tag just opened, so
// it has to be set before the text, and tags are closed in reverse order.
void add_text_row(xml::printer& xp, const std::string& text) {
  xp.push_tag("tr", true);
  xp.push_tag("td", true);
  xp.set_attr("align", "left");
  xp.add_text(text);
  xp.pop_tag("td");
  xp.pop_tag("tr");
}

// One row per string, in array order. An absent property adds no rows, and elements that are not
// strings are skipped.
void add_text_rows(xml::printer& xp, const node& n, const json::array_of_string_property& key) {
  const json::array* arr = n.get_property(key);
  if (!arr)
    return;
  for (size_t i = 0; i < arr->size(); i++)
    if (const json::string* s = (*arr)[i]->as_string())
      add_text_row(xp, s->get_string());
}

// Compares whole flags with case, so "fallthru" does not count as "FALLTHRU".
bool edge_has_flag(const edge& e, const char* flag) {
  const json::array* flags = e.get_property(properties::cfg::edge_flags);
  if (!flags)
    return false;
  for (size_t i = 0; i < flags->size(); i++)
    if (const json::string* s = (*flags)[i]->as_string())
      if (std::strcmp(s->get_string(), flag) == 0)
        return true;
  return false;
}

} // namespace

std::unique_ptr<dot::graph> cfg_dot_converter::make_dot_graph(const digraph& g) {
  // The base call must come first: it fills m_endpoints, which decides the ids used for the extra
  // edge below.
  std::unique_ptr<dot::graph> result = dot_converter::make_dot_graph(g);
  const node* entry = find_basic_block(g, "entry");
  const node* exit = find_basic_block(g, "exit");
  if (entry && exit) {
    // Keeps the entry above the exit without drawing anything.
    auto es = std::make_unique<dot::edge_stmt>(dot_node_id_for_node(*entry, "s"),
                                               dot_node_id_for_node(*exit, "n"));
    // Invisible but still a constraint, so the layout ranks the exit below the entry even if no
    // drawn path forces it.
    es->set_attr("style", "invis");
    es->set_attr("constraint", "true");
    result->add_stmt(std::move(es));
  }
  return result;
}

void cfg_dot_converter::style_subgraph(const node& n, dot::subgraph& sg) {
  if (!string_property_is(n, properties::cfg::node_kind, "loop"))
    return;
  // Left unset on purpose: it is read only when the getter reports success.
  int64_t num;
  if (n.get_property(properties::cfg::loop_num, &num))
    sg.add_attr("label", dot::id(format_integer("loop %li", num)));
  int64_t depth;
  if (n.get_property(properties::cfg::loop_depth, &depth)) {
    // The colours repeat every three levels: depth 1 gives slot 0, depth 4 gives 0 again. C++
    // keeps the sign in %, hence the added 3: depth -1 gives -2 % 3 = -2, then 1, which is
    // "grey77".
    static const char* const fill_colors[] = {"grey88", "grey77", "grey66"};
    // Depths below 1 (which a producer should not make) take the colours of the cycle
    // continued downwards, so depth 0 is "grey66".
    int64_t slot = ((depth - 1) % 3 + 3) % 3;
    sg.add_attr("fillcolor", fill_colors[slot]);
  }
  // The fill colour shows only with this style. It is set even for a loop without a depth.
  sg.add_attr("style", "filled");
  sg.add_attr("color", "darkgreen");
  sg.add_attr("labeljust", "l");
  sg.add_attr("penwidth", "2");
}

void cfg_dot_converter::style_node(const node& n, dot::node_stmt& ns) {
  if (!string_property_is(n, properties::cfg::node_kind, "basic_block"))
    return;
  const char* kind = n.get_property(properties::cfg::basic_block_kind);
  // kind may be null for an ordinary block, so each comparison is guarded. Entry and exit blocks
  // return early with a fixed label and never get an instruction table.
  if (kind && (std::strcmp(kind, "entry") == 0 || std::strcmp(kind, "exit") == 0)) {
    ns.set_attr("shape", "Mdiamond");
    ns.set_attr("fillcolor", "white");
    ns.set_attr("label", std::strcmp(kind, "entry") == 0 ? "ENTRY" : "EXIT");
    return;
  }
  // Without an outline or margin, the table below makes up the whole visible node.
  ns.set_attr("shape", "none");
  ns.set_attr("margin", "0");
  const char* fill = "lightgrey";
  if (kind && std::strcmp(kind, "hot") == 0)
    fill = "lightpink";
  else if (kind && std::strcmp(kind, "cold") == 0)
    fill = "lightblue";
  ns.set_attr("fillcolor", fill);

  xml::element table("table");
  // The printer starts at the table element itself, so attributes set before any tag is pushed
  // belong to the table.
  xml::printer xp(table);
  xp.set_attr("border", "0");
  xp.set_attr("cellborder", "1");
  xp.set_attr("cellspacing", "0");
  int64_t index;
  if (n.get_property(properties::cfg::basic_block_index, &index))
    add_text_row(xp, format_integer("<bb %li>:", index));
  // Phis come before statements, then RTL, each group only if present. The index row, such as "<bb
  // 5>:", stays on top.
  add_text_rows(xp, n, properties::cfg::basic_block_gimple_phis);
  add_text_rows(xp, n, properties::cfg::basic_block_gimple_stmts);
  add_text_rows(xp, n, properties::cfg::basic_block_rtl_insns);
  // Graphviz rejects a table without rows (and then draws none of the graph), so a block
  // with no index and no instructions shows one blank row.
  if (table.children().empty())
    add_text_row(xp, " ");
  ns.m_attrs.add(dot::id("label"), dot::id(table));
}

// Later flags override earlier choices. DFS_BACK replaces everything FAKE set; FALLTHRU,
// TRUE_VALUE and FALSE_VALUE exclude each other in that order; ABNORMAL changes only the colour.
// For example FAKE with FALLTHRU ends as dotted, green, weight 100, with constraint still false.
void cfg_dot_converter::style_edge(const edge& e, dot::edge_stmt& es) {
  const char* style = "solid,bold";
  const char* color = "black";
  int weight = 10;
  const bool fake = edge_has_flag(e, "FAKE");
  const bool dfs_back = edge_has_flag(e, "DFS_BACK");
  if (fake) {
    style = "dotted";
    color = "green";
    weight = 0;
  }
  if (dfs_back) {
    style = "dotted,bold";
    color = "blue";
    weight = 10;
  } else if (edge_has_flag(e, "FALLTHRU")) {
    weight = 100;
  } else if (edge_has_flag(e, "TRUE_VALUE")) {
    color = "forestgreen";
  } else if (edge_has_flag(e, "FALSE_VALUE")) {
    color = "darkorange";
  }
  if (edge_has_flag(e, "ABNORMAL"))
    color = "red";
  es.set_attr("style", style);
  es.set_attr("color", color);
  es.set_attr("weight", std::to_string(weight));
  // Fake and back edges take no part in ranking, so a loop's back edge does not pull its header
  // below its body.
  es.set_attr("constraint", fake || dfs_back ? "false" : "true");
  int64_t pc;
  if (e.get_property(properties::cfg::edge_probability_pc, &pc))
    es.set_label(dot::id(format_integer("[%li%%]", pc)));
}

} // namespace diagnostics::digraphs
