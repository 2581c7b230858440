// Directed graphs: typed property access, building with id indexes, deep copy, and the
// JSON and dot forms.
#include "diagnostics/digraphs/digraphs.h"

#include "diagnostics/digraphs/digraphs_to_dot.h"
#include "diagnostics/dot/dot.h"
#include "libutil/check.h"

#include <cstdio>
#include <cstring>

namespace diagnostics {

// ---- enumerations ----

namespace {

// Position is meaning here: value_of and name_of treat the index as the enumerator's number, so
// the order must match state_graphs::node_kind. For example stack_frame is 4 and names[4] is
// "stack-frame". A new enumerator needs its name at the same position, since the size check in
// name_of catches only a value past the end, not two swapped names.
const char* const node_kind_names[] = {
    "globals",         "code",     "function", "stack",   "stack-frame", "heap",  "thread-local",
    "dynalloc-buffer", "variable", "field",    "padding", "element",     "other",
};

const char* const dynalloc_state_names[] = {"unknown", "nonnull", "unchecked", "freed"};

// N is deduced from the table, so the bound follows the table's length by itself. A negative value
// becomes a huge size_t in the cast and fails the same check as one that is too large.
template <typename E, size_t N> const char* name_of(const char* const (&names)[N], E v) {
  size_t i = static_cast<size_t>(v);
  KOB_CHECK(i < N);
  return names[i];
}

template <typename E, size_t N>
bool value_of(const char* const (&names)[N], const char* name, E* out) {
  // A linear, case-sensitive search for the whole name. When nothing matches, *out is left
  // unwritten, so callers have to test the result first, as object::get_property does before it
  // falls back to the unknown value.
  KOB_CHECK(name);
  for (size_t i = 0; i < N; i++)
    if (std::strcmp(names[i], name) == 0) {
      *out = static_cast<E>(i);
      return true;
    }
  return false;
}

} // namespace

const char* enum_traits<state_graphs::node_kind>::get_name(state_graphs::node_kind v) {
  return name_of(node_kind_names, v);
}

bool enum_traits<state_graphs::node_kind>::from_name(const char* name,
                                                     state_graphs::node_kind* out) {
  return value_of(node_kind_names, name, out);
}

const char*
enum_traits<state_graphs::node_dynalloc_state>::get_name(state_graphs::node_dynalloc_state v) {
  return name_of(dynalloc_state_names, v);
}

bool enum_traits<state_graphs::node_dynalloc_state>::from_name(
    const char* name, state_graphs::node_dynalloc_state* out) {
  return value_of(dynalloc_state_names, name, out);
}

// ---- the key table ----

namespace properties {

// Adjacent string literals are joined, so the prefix followed by "kind" gives the key
// "kob/diagnostic_state_node/kind". The macro is undefined after the table to keep it local to it.
#define STATE_NODE_PREFIX "kob/diagnostic_state_node/"
namespace state_node {
const enum_property<state_graphs::node_kind> kind(STATE_NODE_PREFIX "kind");
const json::string_property function(STATE_NODE_PREFIX "function");
const json::string_property dynamic_extents(STATE_NODE_PREFIX "dynamic-extents");
const json::string_property name(STATE_NODE_PREFIX "name");
const json::string_property type(STATE_NODE_PREFIX "type");
const json::json_property value(STATE_NODE_PREFIX "value");
const json::string_property value_str(STATE_NODE_PREFIX "value_str");
const json::string_property index(STATE_NODE_PREFIX "index");
const json::string_property bits(STATE_NODE_PREFIX "bits");
const json::string_property num_bits(STATE_NODE_PREFIX "num_bits");
const json::string_property deallocator(STATE_NODE_PREFIX "deallocator");
const json::string_property expected_deallocators(STATE_NODE_PREFIX "expected-deallocators");
const enum_property<state_graphs::node_dynalloc_state> dynalloc_state(STATE_NODE_PREFIX
                                                                      "dynalloc-state");
} // namespace state_node
#undef STATE_NODE_PREFIX

namespace cfg {
// The type of a key selects the get_property and set_property overload, and with it the JSON kind
// that is stored and accepted. Changing loop_num to a string key, say, would make the reader
// return null for graphs whose producer still stores an integer.
const json::string_property graph_pass_name("kob/cfg/graph/pass_name");
const json::integer_property graph_pass_number("kob/cfg/graph/pass_number");
const json::string_property node_kind("kob/cfg/node/kind");
const json::integer_property loop_num("kob/cfg/loop/num");
const json::integer_property loop_depth("kob/cfg/loop/depth");
const json::string_property basic_block_kind("kob/cfg/basic_block/kind");
const json::integer_property basic_block_index("kob/cfg/basic_block/index");
const json::string_property basic_block_count("kob/cfg/basic_block/count");
const json::array_of_string_property basic_block_gimple_phis("kob/cfg/basic_block/gimple/phis");
const json::array_of_string_property basic_block_gimple_stmts("kob/cfg/basic_block/gimple/stmts");
const json::array_of_string_property basic_block_rtl_insns("kob/cfg/basic_block/rtl/insns");
const json::array_of_string_property edge_flags("kob/cfg/edge/flags");
const json::integer_property edge_probability_pc("kob/cfg/edge/probability_pc");
} // namespace cfg

const json::string_property graph_kind("kob/digraphs/graph/kind");

} // namespace properties

namespace digraphs {

// ---- object ----

object::~object() = default;

const json::value* object::get_raw(const char* key) const {
  return m_property_bag ? m_property_bag->get(key) : nullptr;
}

json::object& object::ensure_property_bag() {
  // The bag is created on the first write, so an object without properties keeps a null bag and
  // its JSON form has no "properties" member.
  if (!m_property_bag)
    m_property_bag = std::make_unique<json::object>();
  return *m_property_bag;
}

// The returned text belongs to the JSON string in the bag, so it must not be kept after that value
// or the bag is replaced.
const char* object::get_property(const json::string_property& key) const {
  const json::value* v = get_raw(key.get_key());
  const json::string* s = v ? v->as_string() : nullptr;
  return s ? s->get_string() : nullptr;
}

bool object::get_property(const json::integer_property& key, int64_t* out) const {
  const json::value* v = get_raw(key.get_key());
  const json::integer_number* n = v ? v->as_integer() : nullptr;
  // An absent key and a value of another kind are treated alike, and neither touches *out, so a
  // default the caller put there survives.
  if (!n)
    return false;
  *out = n->get();
  return true;
}

// The result has three states and is not a truth value: a stored false gives 2, which is nonzero.
// Callers must compare with 1 or 2 to tell false from absent.
int object::get_property(const json::bool_property& key) const {
  const json::value* v = get_raw(key.get_key());
  if (!v)
    return 0;
  switch (v->kind()) {
  case json::JSON_TRUE:
    return 1;
  case json::JSON_FALSE:
    return 2;
  default:
    return 0;
  }
}

// Only the outer array is tested, not the kind of its elements.
const json::array* object::get_property(const json::array_of_string_property& key) const {
  const json::value* v = get_raw(key.get_key());
  return v ? v->as_array() : nullptr;
}

const json::value* object::get_property(const json::json_property& key) const {
  return get_raw(key.get_key());
}

void object::set_property(const json::string_property& key, const char* utf8_value) {
  ensure_property_bag().set_string(key, utf8_value);
}

void object::set_property(const json::integer_property& key, int64_t v) {
  ensure_property_bag().set_integer(key, v);
}

void object::set_property(const json::bool_property& key, bool v) {
  ensure_property_bag().set_bool(key, v);
}

void object::set_property(const json::json_property& key, std::unique_ptr<json::value> v) {
  ensure_property_bag().set(key.get_key(), std::move(v));
}

void object::set_property(const json::array_of_string_property& key,
                          std::unique_ptr<json::array> v) {
  ensure_property_bag().set(key.get_key(), std::move(v));
}

namespace {

// The bag's members deep-copied, in key order, into a new object.
std::unique_ptr<json::object> copy_property_bag(const json::object& bag) {
  auto copy = std::make_unique<json::object>();
  for (size_t i = 0; i < bag.get_num_keys(); i++) {
    const char* key = bag.get_key(i);
    // The key comes from the bag itself, so the lookup finds a value. Cloning it is needed because
    // the source bag keeps ownership of its own values.
    copy->set(key, bag.get(key)->clone());
  }
  return copy;
}

// The output gets its own copy of the bag, so the JSON tree can outlive the graph or be changed
// without affecting it. A bag that exists but is empty still yields an empty "properties" object.
void add_properties(json::object& out, const object& o) {
  if (const json::object* bag = o.get_property_bag())
    out.set("properties", copy_property_bag(*bag));
}

void dump_json(std::unique_ptr<json::object> obj) {
  obj->dump();
}

} // namespace

// ---- node ----

node::node(digraph& g, std::string id) : m_graph(g), m_id(std::move(id)) {
  // Uses m_id because the parameter has already been moved from. emplace does nothing when the id
  // is taken, so the first node keeps the entry. The node can be found by id from here on, even
  // before it is placed in the graph.
  g.m_node_index.emplace(m_id, this);
}

node::~node() {
  auto it = m_graph.m_node_index.find(m_id);
  // The entry may belong to another node with the same id, so it is erased only when it points to
  // this one. With two nodes "a", destroying the second leaves the first findable; destroying the
  // first removes the entry, and the second is not entered in its place.
  if (it != m_graph.m_node_index.end() && it->second == this)
    m_graph.m_node_index.erase(it);
}

// Only ownership moves here. The child entered the graph's index when it was constructed, so
// lookups by id find it at any depth.
void node::add_child(std::unique_ptr<node> child) {
  KOB_CHECK(child);
  m_children.push_back(std::move(child));
}

// The SARIF writer, once it has a builder, adds the label and the location between
// "properties" and "children"; without one the form stops here.
std::unique_ptr<json::object> node::make_json_sarif_node() const {
  auto obj = std::make_unique<json::object>();
  obj->set_string("id", m_id.c_str());
  add_properties(*obj, *this);
  // "children" is left out for a leaf, unlike "nodes" and "edges" of the graph, which are written
  // even when empty.
  if (!m_children.empty()) {
    auto children = std::make_unique<json::array>();
    for (const auto& child : m_children)
      children->append(child->make_json_sarif_node());
    obj->set("children", std::move(children));
  }
  return obj;
}

void node::dump() const {
  dump_json(make_json_sarif_node());
}

// ---- edge ----

edge::edge(digraph& g, std::string id, node& src, node& dst)
    : m_graph(g), m_id(std::move(id)), m_src(src), m_dst(dst) {
  // Same rule as for nodes: the first edge with an id holds the index entry, and the destructor
  // removes only its own.
  g.m_edge_index.emplace(m_id, this);
}

edge::~edge() {
  auto it = m_graph.m_edge_index.find(m_id);
  if (it != m_graph.m_edge_index.end() && it->second == this)
    m_graph.m_edge_index.erase(it);
}

std::unique_ptr<json::object> edge::make_json_sarif_edge() const {
  auto obj = std::make_unique<json::object>();
  obj->set_string("id", m_id.c_str());
  add_properties(*obj, *this);
  // The ends are written as ids, not as nested objects, so the edge needs both nodes alive when it
  // is serialised.
  obj->set_string("sourceNodeId", m_src.get_id().c_str());
  obj->set_string("targetNodeId", m_dst.get_id().c_str());
  return obj;
}

void edge::dump() const {
  dump_json(make_json_sarif_edge());
}

// ---- digraph ----

const char* digraph::get_graph_kind() const {
  // The kind lives in the property bag, not in a member, so clone and the JSON form carry it along
  // with the other properties.
  return get_property(properties::graph_kind);
}

void digraph::set_graph_kind(const char* kind) {
  set_property(properties::graph_kind, kind);
}

// The node keeps a reference to this graph and its destructor uses the index, so the graph must
// outlive it. That holds for placed nodes, because m_nodes is declared after the indexes and is
// therefore destroyed before them.
std::unique_ptr<node> digraph::make_node(std::string id) {
  return std::make_unique<node>(*this, std::move(id));
}

std::unique_ptr<edge> digraph::make_edge(const char* id, node& src, node& dst) {
  return std::make_unique<edge>(*this, make_edge_id(id), src, dst);
}

std::string digraph::make_edge_id(const char* id) {
  if (id)
    return id;
  // Each try uses up its number, so a taken id still advances the counter.
  while (true) {
    // With "edge0" already given by a caller and the counter at 0, the first pass rejects "edge0"
    // and the second returns "edge1", leaving the counter at 2. The id is not reserved here; it
    // enters the index when the edge is constructed.
    std::string candidate = "edge" + std::to_string(m_next_edge_id_index++);
    if (m_edge_index.find(candidate) == m_edge_index.end())
      return candidate;
  }
}

// Appends a top-level node. Nested nodes go to their parent through add_child instead, and
// get_num_nodes does not count them.
void digraph::add_node(std::unique_ptr<node> n) {
  KOB_CHECK(n);
  m_nodes.push_back(std::move(n));
}

void digraph::add_edge(std::unique_ptr<edge> e) {
  KOB_CHECK(e);
  m_edges.push_back(std::move(e));
}

edge& digraph::add_edge(const char* id, node& src, node& dst, const char* label) {
  std::unique_ptr<edge> e = make_edge(id, src, dst);
  if (label)
    e->set_label(label);
  // Taken before the move, which empties e. The edge itself stays at its heap address, so the
  // reference remains valid while the graph holds the edge.
  edge& result = *e;
  add_edge(std::move(e));
  return result;
}

node* digraph::get_node_by_id(const std::string& id) const {
  auto it = m_node_index.find(id);
  return it == m_node_index.end() ? nullptr : it->second;
}

edge* digraph::get_edge_by_id(const std::string& id) const {
  auto it = m_edge_index.find(id);
  return it == m_edge_index.end() ? nullptr : it->second;
}

namespace {

using node_map = std::map<const node*, node*>;

// Depth first over the children; the nesting is bounded by what the producer built, and a
// graph is never read from outside input.
std::unique_ptr<node> clone_node(digraph& out, const node& in, node_map& map) {
  // Made through the new graph, so the copy registers in that graph's index and refers to it, not
  // to the source.
  std::unique_ptr<node> copy = out.make_node(in.get_id());
  copy->set_logical_location(in.get_logical_location());
  if (const json::object* bag = in.get_property_bag())
    copy->set_property_bag(copy_property_bag(*bag));
  for (size_t i = 0; i < in.get_num_children(); i++)
    copy->add_child(clone_node(out, in.get_child(i), map));
  // Keyed by address, not by id, so edges find the right copy even when two nodes share an id.
  // Nested nodes are recorded too, since an edge may end at any depth.
  map[&in] = copy.get();
  return copy;
}

node& mapped_end(const node_map& map, const node& end) {
  auto it = map.find(&end);
  // Fails when an edge ends at a node that is not in the tree being cloned, such as one that was
  // made but never placed.
  KOB_CHECK(it != map.end());
  return *it->second;
}

} // namespace

std::unique_ptr<digraph> digraph::clone() const {
  auto result = std::make_unique<digraph>();
  if (const json::object* bag = get_property_bag())
    result->set_property_bag(copy_property_bag(*bag));
  // Nodes must all be copied before the first edge, because an edge needs references to both of
  // its copied ends. The edge-number counter is not copied: a clone holding "edge0" and "edge1"
  // starts again at 0, skips both and names its next unnamed edge "edge2".
  node_map map;
  for (const auto& n : m_nodes)
    result->add_node(clone_node(*result, *n, map));
  for (const auto& e : m_edges) {
    std::unique_ptr<edge> copy =
        result->make_edge(e->get_id().c_str(), mapped_end(map, e->get_src_node()),
                          mapped_end(map, e->get_dst_node()));
    if (const json::object* bag = e->get_property_bag())
      copy->set_property_bag(copy_property_bag(*bag));
    result->add_edge(std::move(copy));
  }
  return result;
}

// The SARIF writer's graph object without a builder; with one it also writes the
// description first.
std::unique_ptr<json::object> digraph::make_json_sarif_graph() const {
  auto obj = std::make_unique<json::object>();
  add_properties(*obj, *this);
  auto nodes = std::make_unique<json::array>();
  for (const auto& n : m_nodes)
    nodes->append(n->make_json_sarif_node());
  obj->set("nodes", std::move(nodes));
  auto edges = std::make_unique<json::array>();
  for (const auto& e : m_edges)
    edges->append(e->make_json_sarif_edge());
  obj->set("edges", std::move(edges));
  return obj;
}

void digraph::dump() const {
  dump_json(make_json_sarif_graph());
}

std::unique_ptr<dot::graph> digraph::make_dot_graph() const {
  // The converter is chosen anew on each call, so a graph kind set in between takes effect the
  // next time.
  std::unique_ptr<dot_converter> converter = make_converter(*this);
  return converter->make_dot_graph(*this);
}

} // namespace digraphs
} // namespace diagnostics
