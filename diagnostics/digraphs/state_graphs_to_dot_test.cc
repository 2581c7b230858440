// State graphs to dot: an exact golden text for a stack, globals and heap buffers with
// pointers between them, plus the smaller rules (empty graph, titles of buffers, colours of
// edges, nodes that are not drawn).
#include "diagnostics/digraphs/state_graphs_to_dot.h"

#include "diagnostics/client_hooks.h"
#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/dot/dot.h"
#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace diagnostics;
using digraphs::digraph;
using digraphs::node;
using state_graphs::node_dynalloc_state;
using state_graphs::node_kind;
namespace sn = properties::state_node;

// Gives the same text a report would embed, collected in memory by a fresh printer starting at
// indentation 0.
std::string print(const dot::ast_node& n) {
  pretty_printer pp;
  dot::writer w(pp);
  n.print(w);
  return pp_get_formatted_text(&pp);
}

// Binary mode keeps line endings as stored, which an exact comparison needs. A missing file
// records a failure but does not stop the test, so the comparison that follows fails as well.
std::string read_golden(const char* name) {
  std::ifstream in(std::string(DIGRAPHS_TESTDATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing golden file " << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Logical locations are C strings naming functions; the name is an owned copy so that a
// missed release shows under the address sanitizer.
class fake_manager : public logical_location_manager {
public:
  int32_t get_kind(const logical_location*) const override { return 1; }
  label_text get_short_name(const logical_location* loc) const override {
    return {strdup(reinterpret_cast<const char*>(loc)), true};
  }
  // Paths show a function differently; frame titles must not use this name.
  label_text get_name_for_path_output(const logical_location* loc) const override {
    // The temporary string lives until the end of the full expression, so strdup copies it while
    // it is still valid.
    return {strdup((std::string("path:") + reinterpret_cast<const char*>(loc)).c_str()), true};
  }
  void dump(FILE*, int) const override {}
};

// The pointer itself serves as the location and no copy is made, so the name must outlive the
// graph; the tests pass string literals.
const logical_location* function_named(const char* name) {
  return reinterpret_cast<const logical_location*>(name);
}

// Filled by position in the tests: name, type, value, index, extents. Reordering the fields would
// silently change what the existing initialisers mean.
struct props {
  const char* name = nullptr;
  const char* type = nullptr;
  const char* value = nullptr;
  const char* index = nullptr;
  const char* extents = nullptr;
};

// Null fields of p leave the property unset, which the converter tells apart from a property with
// text. With a null parent the node becomes a top-level node of the graph.
node& add(digraph& g, node* parent, const char* id, node_kind kind, const props& p = {}) {
  std::unique_ptr<node> n = g.make_node(id);
  n->set_property(sn::kind, kind);
  if (p.name)
    n->set_property(sn::name, p.name);
  if (p.type)
    n->set_property(sn::type, p.type);
  if (p.value)
    n->set_property(sn::value_str, p.value);
  if (p.index)
    n->set_property(sn::index, p.index);
  if (p.extents)
    n->set_property(sn::dynamic_extents, p.extents);
  // Taken before the move, after which n is null. Moving the unique_ptr does not move the node, so
  // callers can go on to add children, properties and edges through the reference.
  node& result = *n;
  if (parent)
    parent->add_child(std::move(n));
  else
    g.add_node(std::move(n));
  return result;
}

// Supplies a manager, so frames with a location get titles. Tests that need frames without titles
// call make_state_diagram directly with null.
std::string diagram(const digraph& g) {
  fake_manager mgr;
  return print(*state_graphs::make_state_diagram(g, &mgr));
}

// The cluster for the memory regions is written even when it has nothing in it. The line of four
// blanks comes from the statement indentation, after which the subgraph starts a new line of its
// own.
TEST(StateDiagram, EmptyGraph) {
  digraph g;
  EXPECT_EQ(print(*state_graphs::make_state_diagram(g, nullptr)),
            "digraph {\n    node [shape=plaintext];\n    \n    subgraph cluster_memory_regions "
            "{\n\n    };\n}\n");
}

TEST(StateDiagram, GoldenStackGlobalsAndHeap) {
  digraph g;
  node& globals = add(g, nullptr, "globals", node_kind::globals);
  node& counter = add(g, &globals, "counter", node_kind::variable, {"counter", "int", "3"});

  node& stack = add(g, nullptr, "stack", node_kind::stack);
  node& frame = add(g, &stack, "frame-main", node_kind::stack_frame);
  frame.set_logical_location(function_named("main"));
  node& p = add(g, &frame, "p", node_kind::variable, {"p", "struct s *", "&HEAP_1"});
  // A pointer shown by value hides its contents.
  add(g, &p, "p-hidden", node_kind::field, {"hidden"});
  // No location is set, so this frame has no title row, yet its variable s is still drawn at depth
  // 2.
  node& anon = add(g, &stack, "frame-anon", node_kind::stack_frame);
  node& s = add(g, &anon, "s", node_kind::variable, {"s", "struct pair"});
  add(g, &s, "s.a", node_kind::field, {"a", "int", "0"});
  // Has neither type nor value, so its row ends after the name cell and its element follows one
  // level deeper.
  node& arr = add(g, &s, "s.arr", node_kind::field, {"arr"});
  // The brackets and the dot make this id no plain identifier, so it is printed in quotes wherever
  // it appears as a port in an edge.
  node& elt = add(g, &arr, "s.arr[1]", node_kind::element, {nullptr, nullptr, "NULL", "1"});
  node& pad = add(g, &s, "s.pad", node_kind::padding);

  node& heap = add(g, nullptr, "heap", node_kind::heap);
  node& buf = add(g, &heap, "HEAP_1", node_kind::dynalloc_buffer,
                  {nullptr, "struct s", nullptr, nullptr, "16"});
  buf.set_property(sn::dynalloc_state, node_dynalloc_state::freed);
  node& unchecked = add(g, &heap, "HEAP_2", node_kind::dynalloc_buffer,
                        {nullptr, nullptr, nullptr, nullptr, "16"});
  unchecked.set_property(sn::dynalloc_state, node_dynalloc_state::unchecked);
  add(g, &unchecked, "HEAP_2.x", node_kind::field, {"x", "char", "'a'"});
  // No type and no extents: the title is empty and is replaced by a blank.
  node& plain = add(g, &heap, "HEAP_3", node_kind::dynalloc_buffer);
  plain.set_property(sn::dynalloc_state, node_dynalloc_state::nonnull);

  // Unlabelled cluster kinds.
  node& tls = add(g, nullptr, "tls", node_kind::thread_local_);
  add(g, &tls, "code-in-tls", node_kind::code);

  g.add_edge(nullptr, p, buf);         // coloured: freed
  // Any source with a value cell can start an edge; the text of the value, here "3", is not
  // interpreted.
  g.add_edge(nullptr, counter, plain); // nonnull: no colour
  g.add_edge(nullptr, elt, unchecked); // unchecked colour
  g.add_edge(nullptr, counter, pad);   // padding is never drawn: no edge
  // Although this edge is dropped, it makes counter a destination, so the row of counter carries a
  // port that no drawn edge uses.
  g.add_edge(nullptr, pad, counter);   // nor from it
  EXPECT_EQ(diagram(g), read_golden("state.dot"));
}

// Each buffer stands alone at the top level without children, so max_depth is 1 and the title
// spans 1 + 2 = 3 columns. With no edges there is no port attribute to follow bgcolor in the
// expected text.
TEST(StateDiagram, BufferTitles) {
  struct {
    node_dynalloc_state state;
    const char* type;
    const char* extents;
    const char* title;
    const char* bgcolor;
  } cases[] = {
      {node_dynalloc_state::freed, "int", "4", "Freed buffer", "#cc0000"},
      {node_dynalloc_state::unchecked, "int", "4", "int (unchecked 4 byte allocation)", "#ec7a08"},
      {node_dynalloc_state::unchecked, nullptr, "16", "Unchecked 16 byte allocation", "#ec7a08"},
      {node_dynalloc_state::unchecked, "int", nullptr, " ", "#ec7a08"},
      {node_dynalloc_state::nonnull, "int", "4", "int (4 byte allocation)", "#393f44"},
      {node_dynalloc_state::unknown, "int", nullptr, "int", "#393f44"},
      {node_dynalloc_state::unknown, nullptr, "8", "8 byte allocation", "#393f44"},
      {node_dynalloc_state::nonnull, nullptr, nullptr, " ", "#393f44"},
  };
  for (const auto& c : cases) {
    digraph g;
    node& b = add(g, nullptr, "b", node_kind::dynalloc_buffer,
                  {nullptr, c.type, nullptr, nullptr, c.extents});
    b.set_property(sn::dynalloc_state, c.state);
    std::string text = diagram(g);
    std::string want = std::string("<td colspan=\"3\" cellpadding=\"5\" bgcolor=\"") + c.bgcolor +
                       "\"><font color=\"white\">" + c.title + "</font>";
    // The message names the title of the failing case and the whole diagram, as the cases share
    // one loop.
    EXPECT_NE(text.find(want), std::string::npos) << c.title << "\n" << text;
  }
}

// Four levels (stack, frame, variable, field) are needed to reach a field at depth 3. That field
// has no type or value, so the expected row closes right after the name cell.
TEST(StateDiagram, FrameWithoutNameAndIndentation) {
  digraph g;
  node& stack = add(g, nullptr, "st", node_kind::stack);
  node& frame = add(g, &stack, "f", node_kind::stack_frame);
  frame.set_logical_location(function_named("ignored")); // no manager: no title
  node& v = add(g, &frame, "v", node_kind::variable, {"v"});
  add(g, &v, "v.x", node_kind::field, {"x"});
  std::string text = print(*state_graphs::make_state_diagram(g, nullptr));
  EXPECT_EQ(text.find("Frame: "), std::string::npos) << text;
  // The field sits at depth 3 (stack 0, frame 1, variable 2).
  EXPECT_NE(text.find("<tr><td colspan=\"3\"> </td><td><font color=\"blue\">.x</font></td></tr>"),
            std::string::npos)
      << text;
}

TEST(StateDiagramDeathTest, NamelessVariableFailsTheCheck) {
  digraph g;
  node& stack = add(g, nullptr, "st", node_kind::stack);
  // A field without a name reaches add_content_row, where the check on the name ends the process.
  add(g, &stack, "v", node_kind::field);
  EXPECT_DEATH(diagram(g), "");
}

} // namespace
