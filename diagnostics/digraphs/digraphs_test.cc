// Directed graphs: typed property access (wrong kinds read as absent), enumerations, edge
// ids, the node index, deep copies and the JSON form.
#include "diagnostics/digraphs/digraphs.h"

#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace diagnostics;
using digraphs::digraph;
namespace sn = properties::state_node;
namespace cfg = properties::cfg;

// Checks graphs built by hand against literal expected values. Most tests make nodes through a
// digraph, set typed properties, and compare either the getters or the one-line JSON text that
// compact prints without layout. A node goes through two steps, make_node and then add_node or
// add_child, and several tests look at the state between them. make_sample builds one nested graph
// that the JSON and clone tests share, so a change to it alters the expected text of the JSON
// test.
std::string compact(const json::value& v) {
  pretty_printer pp;
  v.print(&pp, false);
  return pp_get_formatted_text(&pp);
}

// Covers each typed setter and getter on one node, then compares the whole bag, so the order in
// which keys were first set matters as well as the values.
TEST(DigraphProperties, TypedAccessRoundTripsThroughTheBag) {
  digraph g;
  std::unique_ptr<digraphs::node> n = g.make_node("n");
  // Reading never makes a bag.
  EXPECT_EQ(n->get_property(sn::name), nullptr);
  // Checked after the read above: a getter that created an empty bag on demand would fail here.
  EXPECT_EQ(n->get_property_bag(), nullptr);

  n->set_property(sn::name, "x");
  n->set_property(cfg::loop_depth, -7);
  // The value false is chosen because it must stay distinct from an absent key: the getter gives 0
  // for absent, 1 for true and 2 for false, so 2 is expected below.
  n->set_property(json::bool_property("test/flag"), false);
  // Enumerators are stored as JSON strings under their hyphenated names, here "stack-frame".
  n->set_property(sn::kind, state_graphs::node_kind::stack_frame);
  n->set_property(sn::dynalloc_state, state_graphs::node_dynalloc_state::freed);
  auto arr = std::make_unique<json::array>();
  arr->append_string("a");
  n->set_property(cfg::edge_flags, std::move(arr));
  // Setting again keeps the key's place.
  n->set_property(sn::name, "y");

  EXPECT_EQ(compact(*n->get_property_bag()),
            "{\"kob/diagnostic_state_node/name\": \"y\", \"kob/cfg/loop/depth\": -7, "
            "\"test/flag\": false, \"kob/diagnostic_state_node/kind\": \"stack-frame\", "
            "\"kob/diagnostic_state_node/dynalloc-state\": \"freed\", "
            "\"kob/cfg/edge/flags\": [\"a\"]}");
  EXPECT_STREQ(n->get_property(sn::name), "y");
  int64_t depth = 0;
  EXPECT_TRUE(n->get_property(cfg::loop_depth, &depth));
  EXPECT_EQ(depth, -7);
  EXPECT_EQ(n->get_property(json::bool_property("test/flag")), 2);
  EXPECT_EQ(n->get_property(sn::kind), state_graphs::node_kind::stack_frame);
  EXPECT_EQ(n->get_property(sn::dynalloc_state), state_graphs::node_dynalloc_state::freed);
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(n->get_property(cfg::edge_flags), nullptr);
  EXPECT_EQ(n->get_property(cfg::edge_flags)->size(), 1u);
}

// Each case puts one value of the wrong JSON kind into a fresh graph and then runs all the typed
// getters. The getter for that key meets a mismatch and the others meet a missing key, and both
// must give the same answer.
TEST(DigraphProperties, WrongJsonKindsReadAsAbsent) {
  digraph g;
  json::string_property s("k/s");
  json::integer_property i("k/i");
  json::bool_property b("k/b");
  json::array_of_string_property a("k/a");
  enum_property<state_graphs::node_kind> kind("k/kind");
  enum_property<state_graphs::node_dynalloc_state> state("k/state");
  // These untyped keys share their text with the typed keys above. They let a case store a value
  // that the typed setter for that key would not produce.
  json::json_property any_s("k/s"), any_i("k/i"), any_b("k/b"), any_kind("k/kind"),
      any_state("k/state");

  struct {
    const char* what;
    std::function<void(digraph&)> set;
  } cases[] = {
      {"string holds integer",
       [&](digraph& d) { d.set_property(any_s, std::make_unique<json::integer_number>(1)); }},
      {"integer holds string",
       [&](digraph& d) { d.set_property(any_i, std::make_unique<json::string>("1")); }},
      {"integer holds float",
       [&](digraph& d) { d.set_property(any_i, std::make_unique<json::float_number>(1.0)); }},
      {"bool holds null",
       [&](digraph& d) {
         d.set_property(any_b, std::make_unique<json::literal>(json::JSON_NULL));
       }},
      {"bool holds \"true\"",
       [&](digraph& d) { d.set_property(any_b, std::make_unique<json::string>("true")); }},
      {"array holds string",
       [&](digraph& d) {
         d.set_property(json::json_property("k/a"), std::make_unique<json::string>("x"));
       }},
      {"kind wrong case",
       [&](digraph& d) { d.set_property(any_kind, std::make_unique<json::string>("Stack")); }},
      {"kind integer",
       [&](digraph& d) { d.set_property(any_kind, std::make_unique<json::integer_number>(3)); }},
      {"state unknown name",
       [&](digraph& d) { d.set_property(any_state, std::make_unique<json::string>("released")); }},
  };
  for (const auto& c : cases) {
    digraph d;
    c.set(d);
    // A starting value that no case stores, so the check for 42 shows that a failed integer read
    // leaves the caller's variable untouched.
    int64_t out = 42;
    EXPECT_EQ(d.get_property(s), nullptr) << c.what;
    EXPECT_FALSE(d.get_property(i, &out)) << c.what;
    EXPECT_EQ(out, 42) << c.what;
    EXPECT_EQ(d.get_property(b), 0) << c.what;
    EXPECT_EQ(d.get_property(a), nullptr) << c.what;
    // Enumerations have no separate "absent" result: a missing key, a wrong kind and an unknown
    // name all read as one fallback enumerator, other here and unknown for the allocation state.
    EXPECT_EQ(d.get_property(kind), state_graphs::node_kind::other) << c.what;
    EXPECT_EQ(d.get_property(state), state_graphs::node_dynalloc_state::unknown) << c.what;
  }
  // And the literal true is 1.
  g.set_property(b, true);
  EXPECT_EQ(g.get_property(b), 1);
}

// Ties the names to the enumerators' numeric values: names[i] must belong to value i, from 0 for
// "globals" to 12 for "other". Reordering the enumeration or renaming an entry breaks this test.
TEST(DigraphProperties, EnumerationTables) {
  using traits = enum_traits<state_graphs::node_kind>;
  const char* names[] = {
      "globals",         "code",     "function", "stack",   "stack-frame", "heap", "thread-local",
      "dynalloc-buffer", "variable", "field",    "padding", "element",     "other"};
  for (int i = 0; i < 13; i++) {
    auto v = static_cast<state_graphs::node_kind>(i);
    EXPECT_STREQ(traits::get_name(v), names[i]);
    state_graphs::node_kind back;
    ASSERT_TRUE(traits::from_name(names[i], &back)) << names[i];
    EXPECT_EQ(back, v);
  }
  state_graphs::node_kind k;
  // The C++ spelling with an underscore is refused; only the hyphenated "stack-frame" is a name.
  EXPECT_FALSE(traits::from_name("stack_frame", &k));
  using st = enum_traits<state_graphs::node_dynalloc_state>;
  EXPECT_STREQ(st::get_name(state_graphs::node_dynalloc_state::unchecked), "unchecked");
  state_graphs::node_dynalloc_state s;
  EXPECT_TRUE(st::from_name("nonnull", &s));
  EXPECT_EQ(s, state_graphs::node_dynalloc_state::nonnull);
}

TEST(DigraphProperties, KeysOwningTheirText) {
  std::string text = "k/owned";
  json::string_property key = json::string_property::make_owned(text.c_str());
  // Changes the source buffer after the key was made. The key still reads "k/owned", so make_owned
  // must have copied the text instead of keeping the pointer.
  text[0] = 'X';
  EXPECT_TRUE(key.owns_key());
  EXPECT_STREQ(key.get_key(), "k/owned");
  EXPECT_FALSE(properties::graph_kind.owns_key());
  json::object o;
  o.set_string(key, "v");
  o.set_integer(cfg::loop_num, 3);
  o.set_bool(json::bool_property("k/b"), true);
  EXPECT_EQ(compact(o), "{\"k/owned\": \"v\", \"kob/cfg/loop/num\": 3, \"k/b\": true}");
}

// Graph g numbers from zero. In h, "edge1" is taken by hand first, so the generated ids are
// "edge0" and then "edge2", stepping over the used number.
TEST(DigraphBuilding, EdgeIdsSkipTakenNumbers) {
  digraph g;
  auto a = g.make_node("a");
  EXPECT_EQ(g.add_edge(nullptr, *a, *a).get_id(), "edge0");
  EXPECT_EQ(g.add_edge(nullptr, *a, *a).get_id(), "edge1");
  EXPECT_EQ(g.add_edge(nullptr, *a, *a).get_id(), "edge2");

  digraph h;
  auto b = h.make_node("b");
  h.add_edge("edge1", *b, *b);
  EXPECT_EQ(h.add_edge(nullptr, *b, *b).get_id(), "edge0");
  EXPECT_EQ(h.add_edge(nullptr, *b, *b).get_id(), "edge2");
  // A given id is taken as it is, even twice; the index keeps the first.
  digraphs::edge& first = h.add_edge("dup", *b, *b, "one");
  digraphs::edge& second = h.add_edge("dup", *b, *b);
  EXPECT_EQ(second.get_id(), "dup");
  EXPECT_EQ(h.get_edge_by_id("dup"), &first);
  EXPECT_EQ(*first.get_label(), "one");
  EXPECT_EQ(second.get_label(), nullptr);
  // Five edges: "edge1", "edge0", "edge2" and both called "dup". The second "dup" is a full edge
  // of the graph although a lookup by id does not reach it.
  EXPECT_EQ(h.get_num_edges(), 5u);
  // The nodes are declared after the graphs and would be destroyed before them, while edges still
  // name them as ends. Moving them into the graphs keeps them alive as long as those edges.
  g.add_node(std::move(a));
  h.add_node(std::move(b));
}

TEST(DigraphBuilding, NodeIndexKeepsTheFirstNodeOfAnId) {
  digraph g;
  auto parent = g.make_node("p");
  auto child = g.make_node("c");
  // Taken before the move, since the unique_ptr is null afterwards while the node keeps its
  // address.
  digraphs::node* child_ptr = child.get();
  parent->add_child(std::move(child));
  g.add_node(std::move(parent));
  auto again = g.make_node("c");
  digraphs::node* again_ptr = again.get();
  g.add_node(std::move(again));
  // get_num_nodes counts top-level nodes only: "p" and the second "c". The index also covers
  // nested nodes but has one entry per id, so its size is 2 for the keys "p" and "c".
  EXPECT_EQ(g.get_num_nodes(), 2u);
  EXPECT_EQ(&g.get_node(1), again_ptr);
  EXPECT_EQ(g.get_node_by_id("c"), child_ptr);
  EXPECT_EQ(g.get_node_index().size(), 2u);
}

TEST(DigraphBuilding, ANodeDroppedBeforePlacementLeavesTheIndex) {
  digraph g;
  { auto lost = g.make_node("lost"); }
  EXPECT_EQ(g.get_node_by_id("lost"), nullptr);
  // The id is free again once its first holder is destroyed. The lookup below succeeds before
  // add_node, so it is make_node that enters a node in the index.
  auto kept = g.make_node("lost");
  EXPECT_EQ(g.get_node_by_id("lost"), kept.get());
  g.add_node(std::move(kept));
}

// EXPECT_DEATH runs its statement in a child process, so g is unchanged in the parent and can
// still take n at the end. The empty pattern accepts any message.
TEST(DigraphBuildingDeathTest, NullPartsFailTheCheck) {
  digraph g;
  EXPECT_DEATH(g.add_node(nullptr), "");
  EXPECT_DEATH(g.add_edge(std::unique_ptr<digraphs::edge>()), "");
  auto n = g.make_node("n");
  EXPECT_DEATH(n->add_child(nullptr), "");
  g.add_node(std::move(n));
}

// a (with child a.1 holding a.1.1) -> b, plus labels, description and locations.
std::unique_ptr<digraph> make_sample() {
  auto g = std::make_unique<digraph>();
  g->set_description("sample");
  g->set_graph_kind("test");
  auto a = g->make_node("a");
  a->set_label("A");
  a->set_physical_location(77);
  // An arbitrary address used as a marker. The tests here only compare it and never read through
  // it.
  a->set_logical_location(reinterpret_cast<const logical_location*>(0x1234));
  a->set_property(sn::name, "va");
  auto a1 = g->make_node("a.1");
  auto a11 = g->make_node("a.1.1");
  a11->set_property(cfg::loop_num, 11);
  a1->add_child(std::move(a11));
  a->add_child(std::move(a1));
  auto b = g->make_node("b");
  // References to the nodes are needed for the edges, and a and b are null once moved into the
  // graph.
  digraphs::node& ar = *a;
  digraphs::node& br = *b;
  g->add_node(std::move(a));
  g->add_node(std::move(b));
  digraphs::edge& e = g->add_edge(nullptr, ar, br, "a to b");
  e.set_property(cfg::edge_probability_pc, 75);
  // Finds a node two levels down through the index, which gives the sample an edge that ends at a
  // nested node.
  g->add_edge("back", br, *g->get_node_by_id("a.1.1"));
  return g;
}

// Fixes the exact member order and shows what the form leaves out: labels, the description and
// both locations. An edge without properties, such as "back", has no "properties" member.
TEST(DigraphJson, BuilderlessSarifForm) {
  auto g = make_sample();
  EXPECT_EQ(compact(*g->make_json_sarif_graph()),
            "{\"properties\": {\"kob/digraphs/graph/kind\": \"test\"}, "
            "\"nodes\": [{\"id\": \"a\", \"properties\": {\"kob/diagnostic_state_node/name\": "
            "\"va\"}, \"children\": [{\"id\": \"a.1\", \"children\": [{\"id\": \"a.1.1\", "
            "\"properties\": {\"kob/cfg/loop/num\": 11}}]}]}, {\"id\": \"b\"}], "
            "\"edges\": [{\"id\": \"edge0\", \"properties\": {\"kob/cfg/edge/probability_pc\": "
            "75}, \"sourceNodeId\": \"a\", \"targetNodeId\": \"b\"}, {\"id\": \"back\", "
            "\"sourceNodeId\": \"b\", \"targetNodeId\": \"a.1.1\"}]}");
  // The two arrays are written even when empty, while "properties" is dropped when nothing was
  // set.
  digraph empty;
  EXPECT_EQ(compact(*empty.make_json_sarif_graph()), "{\"nodes\": [], \"edges\": []}");
}

TEST(DigraphClone, SameStructureAndPropertiesWithoutLabels) {
  auto g = make_sample();
  auto c = g->clone();
  // Equal JSON proves structure, ids and properties only. Fields that the JSON omits are checked
  // one by one below: description, labels and the physical location are reset, and the logical
  // location is carried over.
  EXPECT_EQ(compact(*c->make_json_sarif_graph()), compact(*g->make_json_sarif_graph()));
  EXPECT_EQ(c->get_description(), nullptr);
  const digraphs::node& a = c->get_node(0);
  EXPECT_EQ(a.get_label(), nullptr);
  EXPECT_EQ(a.get_physical_location(), 0u);
  EXPECT_EQ(a.get_logical_location(), reinterpret_cast<const logical_location*>(0x1234));
  EXPECT_EQ(c->get_edge(0).get_label(), nullptr);
  // Ends point into the copy, and the copy's index holds its own nested nodes.
  EXPECT_EQ(&c->get_edge(1).get_dst_node(), c->get_node_by_id("a.1.1"));
  EXPECT_EQ(&c->get_edge(0).get_src_node(), &a);
  EXPECT_NE(c->get_node_by_id("a.1.1"), g->get_node_by_id("a.1.1"));
  // Deep copies: changing the source leaves the copy alone.
  g->get_node(0).set_property(sn::name, "changed");
  EXPECT_STREQ(c->get_node(0).get_property(sn::name), "va");
  // The copy outlives its source.
  g.reset();
  EXPECT_EQ(c->get_edge(1).get_src_node().get_id(), "b");
}

// stray was made by g but never added to it, so it is in no node tree that a copy could follow.
// Cloning must stop there rather than leave the copied edge pointing at a node of the source.
TEST(DigraphCloneDeathTest, EdgeEndOutsideTheGraphFailsTheCheck) {
  digraph g;
  auto a = g.make_node("a");
  auto stray = g.make_node("stray");
  g.add_edge(nullptr, *a, *stray);
  g.add_node(std::move(a));
  EXPECT_DEATH(g.clone(), "");
}

} // namespace
