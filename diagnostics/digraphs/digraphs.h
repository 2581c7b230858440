// Directed graphs that diagnostics carry: a control-flow graph, a program-state graph or any
// other graph a producer wants to show. Nodes may nest (a child belongs inside its parent),
// edges join any two nodes, and every graph, node and edge has a bag of JSON properties
// under namespaced, typed keys. The graph has no layout: the SARIF writer serialises it,
// the HTML sink embeds its JSON and dot forms, and the dot converters draw it.
#pragma once

#include "diagnostics/json/json.h"
#include "libpp/line-map/line_map.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dot {
struct graph;
}

namespace diagnostics {

// The client's logical locations (functions, namespaces, ...) are opaque keys that only its
// logical_location_manager (diagnostics/client_hooks.h) understands.
class logical_location;

// Enumerations stored in property bags by the names of their values. Each has a table of
// names (the value is the index), a lookup both ways and a default that stands for a
// missing or unknown name.
template <typename E> struct enum_traits;

// A key whose value is one of the names of enumeration E.
template <typename E> struct enum_kind {};
template <typename E> using enum_property = json::property_key<enum_kind<E>>;

namespace state_graphs {

enum class node_kind : int32_t {
  globals,
  code,
  function,
  stack,
  stack_frame,
  heap,
  thread_local_,
  dynalloc_buffer,
  variable,
  field,
  padding,
  element,
  other,
};

enum class node_dynalloc_state : int32_t { unknown, nonnull, unchecked, freed };

} // namespace state_graphs

template <> struct enum_traits<state_graphs::node_kind> {
  static const char* get_name(state_graphs::node_kind v);
  static bool from_name(const char* name, state_graphs::node_kind* out);
  static state_graphs::node_kind get_unknown_value() { return state_graphs::node_kind::other; }
};

template <> struct enum_traits<state_graphs::node_dynalloc_state> {
  static const char* get_name(state_graphs::node_dynalloc_state v);
  static bool from_name(const char* name, state_graphs::node_dynalloc_state* out);
  static state_graphs::node_dynalloc_state get_unknown_value() {
    return state_graphs::node_dynalloc_state::unknown;
  }
};

// The shared table of keys. They are constants made at start-up and never freed.
namespace properties {

namespace state_node {
extern const enum_property<state_graphs::node_kind> kind;
extern const json::string_property function;
extern const json::string_property dynamic_extents;
extern const json::string_property name;
extern const json::string_property type;
// A region's contents in whatever form its producer chooses; nothing in the driver reads
// it, so any JSON value is accepted.
extern const json::json_property value;
extern const json::string_property value_str;
extern const json::string_property index;
extern const json::string_property bits;
extern const json::string_property num_bits;
extern const json::string_property deallocator;
extern const json::string_property expected_deallocators;
extern const enum_property<state_graphs::node_dynalloc_state> dynalloc_state;
} // namespace state_node

namespace cfg {
extern const json::string_property graph_pass_name;
extern const json::integer_property graph_pass_number;
extern const json::string_property node_kind;
extern const json::integer_property loop_num;
extern const json::integer_property loop_depth;
extern const json::string_property basic_block_kind;
extern const json::integer_property basic_block_index;
extern const json::string_property basic_block_count;
extern const json::array_of_string_property basic_block_gimple_phis;
extern const json::array_of_string_property basic_block_gimple_stmts;
extern const json::array_of_string_property basic_block_rtl_insns;
extern const json::array_of_string_property edge_flags;
extern const json::integer_property edge_probability_pc;
} // namespace cfg

extern const json::string_property graph_kind;

} // namespace properties

namespace digraphs {

class digraph;
class node;
class edge;

// The common base: an optional property bag whose members keep first-insertion order.
class object {
public:
  object() = default;
  object(const object&) = delete;
  object& operator=(const object&) = delete;
  virtual ~object();

  // Null when the object has no bag, the key is absent or the value has another JSON kind.
  const char* get_property(const json::string_property& key) const;
  // True and the value when it is a JSON integer.
  bool get_property(const json::integer_property& key, int64_t* out) const;
  // 1 for the literal true, 2 for false, 0 for anything else or nothing.
  int get_property(const json::bool_property& key) const;
  const json::array* get_property(const json::array_of_string_property& key) const;
  const json::value* get_property(const json::json_property& key) const;
  // The enumeration's default when there is no string or the name is unknown.
  template <typename E> E get_property(const enum_property<E>& key) const {
    if (const json::value* v = get_raw(key.get_key()))
      if (const json::string* s = v->as_string()) {
        E result;
        if (enum_traits<E>::from_name(s->get_string(), &result))
          return result;
      }
    return enum_traits<E>::get_unknown_value();
  }

  void set_property(const json::string_property& key, const char* utf8_value);
  void set_property(const json::integer_property& key, int64_t v);
  void set_property(const json::bool_property& key, bool v);
  void set_property(const json::json_property& key, std::unique_ptr<json::value> v);
  void set_property(const json::array_of_string_property& key, std::unique_ptr<json::array> v);
  template <typename E> void set_property(const enum_property<E>& key, E v) {
    ensure_property_bag().set_string(key.get_key(), enum_traits<E>::get_name(v));
  }

  // The bag, or null before the first property was set.
  const json::object* get_property_bag() const { return m_property_bag.get(); }
  void set_property_bag(std::unique_ptr<json::object> bag) { m_property_bag = std::move(bag); }

protected:
  json::object& ensure_property_bag();

private:
  const json::value* get_raw(const char* key) const;

  std::unique_ptr<json::object> m_property_bag;
};

class node : public object {
public:
  node(digraph& g, std::string id);
  // A node that is dropped before it was placed leaves the graph's index.
  ~node() override;

  const std::string& get_id() const { return m_id; }

  const std::string* get_label() const { return m_label ? &*m_label : nullptr; }
  void set_label(std::string label) { m_label = std::move(label); }

  size_t get_num_children() const { return m_children.size(); }
  node& get_child(size_t i) const { return *m_children[i]; }
  // A null child fails the consistency check.
  void add_child(std::unique_ptr<node> child);

  location_t get_physical_location() const { return m_physical_loc; }
  void set_physical_location(location_t loc) { m_physical_loc = loc; }
  const logical_location* get_logical_location() const { return m_logical_loc; }
  void set_logical_location(const logical_location* loc) { m_logical_loc = loc; }

  // The builder-less SARIF node object.
  std::unique_ptr<json::object> make_json_sarif_node() const;
  // That JSON, indented, on standard error.
  void dump() const;

private:
  digraph& m_graph;
  std::string m_id;
  std::optional<std::string> m_label;
  std::vector<std::unique_ptr<node>> m_children;
  location_t m_physical_loc = 0;
  const logical_location* m_logical_loc = nullptr;
};

class edge : public object {
public:
  edge(digraph& g, std::string id, node& src, node& dst);
  ~edge() override;

  const std::string& get_id() const { return m_id; }
  const std::string* get_label() const { return m_label ? &*m_label : nullptr; }
  void set_label(std::string label) { m_label = std::move(label); }
  node& get_src_node() const { return m_src; }
  node& get_dst_node() const { return m_dst; }

  std::unique_ptr<json::object> make_json_sarif_edge() const;
  void dump() const;

private:
  digraph& m_graph;
  std::string m_id;
  std::optional<std::string> m_label;
  node& m_src;
  node& m_dst;
};

class digraph : public object {
public:
  digraph() = default;

  const std::string* get_description() const { return m_description ? &*m_description : nullptr; }
  void set_description(std::string desc) { m_description = std::move(desc); }

  const char* get_graph_kind() const;
  void set_graph_kind(const char* kind);

  // A new node (not yet placed) with the id; the node index keeps the first node of an id.
  std::unique_ptr<node> make_node(std::string id);
  // A new edge (not yet appended); a null id asks make_edge_id for a fresh one.
  std::unique_ptr<edge> make_edge(const char* id, node& src, node& dst);
  // A given id is used as it is, even when taken; otherwise the first free "edge<N>".
  std::string make_edge_id(const char* id);

  // Null arguments fail the consistency check.
  void add_node(std::unique_ptr<node> n);
  void add_edge(std::unique_ptr<edge> e);
  // Makes, labels (when label is not null) and appends an edge.
  edge& add_edge(const char* id, node& src, node& dst, const char* label = nullptr);

  size_t get_num_nodes() const { return m_nodes.size(); }
  node& get_node(size_t i) const { return *m_nodes[i]; }
  size_t get_num_edges() const { return m_edges.size(); }
  edge& get_edge(size_t i) const { return *m_edges[i]; }

  // Every node made for this graph, nested ones included, by id.
  const std::map<std::string, node*>& get_node_index() const { return m_node_index; }
  node* get_node_by_id(const std::string& id) const;
  edge* get_edge_by_id(const std::string& id) const;

  // Same nodes, nesting, edges, ids, logical locations and properties; labels,
  // description and physical locations are not carried over.
  std::unique_ptr<digraph> clone() const;

  // The SARIF graph object as the SARIF writer makes it without a builder: no description,
  // labels or locations.
  std::unique_ptr<json::object> make_json_sarif_graph() const;
  void dump() const;

  // Converts with the control-flow-graph style when the kind is "cfg", else plainly.
  std::unique_ptr<dot::graph> make_dot_graph() const;

private:
  friend class node;
  friend class edge;

  std::optional<std::string> m_description;
  std::map<std::string, node*> m_node_index;
  std::map<std::string, edge*> m_edge_index;
  std::vector<std::unique_ptr<node>> m_nodes;
  std::vector<std::unique_ptr<edge>> m_edges;
  uint64_t m_next_edge_id_index = 0;
};

} // namespace digraphs
} // namespace diagnostics
