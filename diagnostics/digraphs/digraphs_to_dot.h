// Conversion of directed graphs into dot statement trees: a plain converter (nodes, nested
// nodes as clusters, labelled edges) and one with the look of a compiler's control-flow
// graph (basic blocks as instruction tables, loops as shaded clusters, edge styles by
// flag). digraph::make_dot_graph picks one by the graph's kind.
#pragma once

#include <memory>
#include <set>

namespace dot {
struct graph;
struct subgraph;
struct node_stmt;
struct edge_stmt;
struct node_id;
struct id;
struct stmt;
} // namespace dot

namespace diagnostics::digraphs {

class digraph;
class node;
class edge;

class dot_converter {
public:
  virtual ~dot_converter() = default;

  virtual std::unique_ptr<dot::graph> make_dot_graph(const digraph& g);
  // Hooks for subclasses; the plain converter adds nothing.
  virtual void style_subgraph(const node&, dot::subgraph&) {}
  virtual void style_node(const node&, dot::node_stmt&) {}
  virtual void style_edge(const edge&, dot::edge_stmt&) {}

protected:
  // A node at the end of an edge is drawn as a dot node, any other as a cluster.
  dot::id dot_id_for_node(const node& n) const;
  // With a compass name that parses, a port with that compass point.
  dot::node_id dot_node_id_for_node(const node& n, const char* compass) const;
  std::unique_ptr<dot::stmt> make_node_stmt(const node& n);
  std::unique_ptr<dot::edge_stmt> make_edge_stmt(const edge& e);

  std::set<const node*> m_endpoints;
};

class cfg_dot_converter : public dot_converter {
public:
  std::unique_ptr<dot::graph> make_dot_graph(const digraph& g) override;
  void style_subgraph(const node& n, dot::subgraph& sg) override;
  void style_node(const node& n, dot::node_stmt& ns) override;
  void style_edge(const edge& e, dot::edge_stmt& es) override;
};

// The control-flow-graph converter when the graph's kind is exactly "cfg".
std::unique_ptr<dot_converter> make_converter(const digraph& g);

} // namespace diagnostics::digraphs
