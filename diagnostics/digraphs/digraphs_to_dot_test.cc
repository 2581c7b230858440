// Directed graphs to dot: exact text of a plain graph and of a control-flow graph against
// golden files, the choice of converter, the edge styles by flag and the loop shading.
#include "diagnostics/digraphs/digraphs_to_dot.h"

#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/dot/dot.h"
#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

using namespace diagnostics;
using digraphs::digraph;
using digraphs::node;
namespace cfg = properties::cfg;

// Builds small graphs and compares the printed dot text, either whole against golden files or
// piece by piece against literals. The helpers add and basic_block make a node, place it and hand
// back a reference, so a test can nest nodes and set properties in a few lines. Style tests call
// the converter's hooks directly on a handmade statement, without converting a graph. The last
// test passes the golden files to Graphviz itself, because matching text alone does not prove that
// it renders.
std::string print(const dot::ast_node& n) {
  pretty_printer pp;
  dot::writer w(pp);
  n.print(w);
  return pp_get_formatted_text(&pp);
}

// Reads in binary mode so that line ends are compared byte for byte. A missing file is reported
// and gives an empty string, and the caller's comparison then fails too.
std::string read_golden(const char* name) {
  std::ifstream in(std::string(DIGRAPHS_TESTDATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing golden file " << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

node& add(digraph& g, node* parent, const char* id, const char* label = nullptr) {
  std::unique_ptr<node> n = g.make_node(id);
  if (label)
    n->set_label(label);
  // Taken before the move. Ownership passes to the parent or the graph, but the node stays at the
  // same address, so the returned reference remains valid while the graph lives.
  node& result = *n;
  if (parent)
    parent->add_child(std::move(n));
  else
    g.add_node(std::move(n));
  return result;
}

std::unique_ptr<json::array> strings(std::initializer_list<const char*> items) {
  auto arr = std::make_unique<json::array>();
  for (const char* s : items)
    arr->append_string(s);
  return arr;
}

// Covers the three forms a node can take: an edge end (a, b, c), a cluster with content (outer,
// inner) and an empty cluster (lonely). The nested edge ends a and b are drawn inside their
// clusters.
TEST(DigraphToDot, PlainGraphGolden) {
  digraph g;
  // The quotes inside the description check that the label is escaped in the output.
  g.set_description("two \"quoted\" words");
  node& outer = add(g, nullptr, "outer", "Outer box");
  node& a = add(g, &outer, "a", "first");
  node& inner = add(g, &outer, "inner");
  node& b = add(g, &inner, "b");
  // An edge end with children: drawn as a node, its children left out.
  node& c = add(g, nullptr, "c", "has hidden child");
  add(g, &c, "hidden");
  // No edge and no children: an empty cluster.
  add(g, nullptr, "lonely");
  g.add_edge(nullptr, a, b, "a to b");
  // The id "e2" does not reach the dot text: an edge statement is built from the two ends, the
  // label and the style alone.
  g.add_edge("e2", b, c);
  EXPECT_EQ(print(*g.make_dot_graph()), read_golden("plain.dot"));
}

// With neither nodes nor edges the label is the only statement.
TEST(DigraphToDot, DescriptionOnly) {
  digraph g;
  g.set_description("title");
  EXPECT_EQ(print(*g.make_dot_graph()), "digraph {\n    label=title;\n}\n");
}

// The match is on the exact text: another case, a trailing space, an empty kind and no kind at all
// give the plain converter.
TEST(DigraphToDot, ConverterChoiceByKind) {
  struct {
    const char* kind;
    bool is_cfg;
  } cases[] = {{nullptr, false}, {"cfg", true}, {"CFG", false}, {"cfg ", false}, {"", false}};
  for (const auto& c : cases) {
    digraph g;
    if (c.kind)
      g.set_graph_kind(c.kind);
    std::unique_ptr<digraphs::dot_converter> conv = digraphs::make_converter(g);
    // dynamic_cast gives null when the object is not of the derived class, which turns the choice
    // into a bool.
    EXPECT_EQ(dynamic_cast<digraphs::cfg_dot_converter*>(conv.get()) != nullptr, c.is_cfg)
        << (c.kind ? c.kind : "(no kind)");
  }
}

// A null kind leaves the block's kind property unset, which stands for an ordinary block with the
// default fill.
node& basic_block(digraph& g, node* parent, const char* id, const char* kind) {
  node& n = add(g, parent, id);
  n.set_property(cfg::node_kind, "basic_block");
  if (kind)
    n.set_property(cfg::basic_block_kind, kind);
  return n;
}

// One graph that passes through most branches of the control-flow style. Changing a colour, an
// attribute or the order of statements there means the golden file must change as well.
TEST(DigraphToDot, ControlFlowGraphGolden) {
  digraph g;
  g.set_graph_kind("cfg");
  node& fn = add(g, nullptr, "fn", "main");
  // A kind other than "loop" keeps the cluster unstyled, with just its label "main".
  fn.set_property(cfg::node_kind, "function");
  node& entry = basic_block(g, &fn, "bb_0", "entry");
  node& exit = basic_block(g, &fn, "bb_1", "exit");
  node& loop = add(g, &fn, "loop_1", "outer loop");
  loop.set_property(cfg::node_kind, "loop");
  loop.set_property(cfg::loop_num, 1);
  // Depth 2 takes the second shade, "grey77".
  loop.set_property(cfg::loop_depth, 2);
  // Nested in the loop, so the block is drawn inside the shaded cluster. It has an index, a phi
  // and statements, which fixes the order of the table rows.
  node& body = basic_block(g, &loop, "bb_5", "hot");
  body.set_property(cfg::basic_block_index, 5);
  body.set_property(cfg::basic_block_gimple_phis, strings({"i_1 = PHI <0(2), i_7(5)>"}));
  auto stmts = strings({"i_7 = i_1 + 1;"});
  stmts->append(std::make_unique<json::integer_number>(9)); // skipped: not a string
  stmts->append_string("if (i_7 < n) goto <bb 5>;");
  body.set_property(cfg::basic_block_gimple_stmts, std::move(stmts));
  // This block has instructions but no index, so its table starts directly with the RTL row.
  node& cold = basic_block(g, &fn, "bb_6", "cold");
  cold.set_property(cfg::basic_block_rtl_insns, strings({"(insn 1)"}));
  // Neither index nor instructions: this block takes the path that adds one blank row.
  node& plain = basic_block(g, &fn, "bb_7", nullptr);

  digraphs::edge& e1 = g.add_edge(nullptr, entry, body);
  e1.set_property(cfg::edge_flags, strings({"FALLTHRU"}));
  e1.set_property(cfg::edge_probability_pc, 75);
  // The back edge wins over TRUE_VALUE, so this self-loop is blue and not green.
  g.add_edge(nullptr, body, body)
      .set_property(cfg::edge_flags, strings({"DFS_BACK", "TRUE_VALUE"}));
  g.add_edge(nullptr, body, cold).set_property(cfg::edge_flags, strings({"FALSE_VALUE"}));
  g.add_edge(nullptr, cold, plain).set_property(cfg::edge_flags, strings({"FAKE", "ABNORMAL"}));
  g.add_edge(nullptr, plain, exit);
  EXPECT_EQ(print(*g.make_dot_graph()), read_golden("cfg.dot"));
}

TEST(DigraphToDot, InvisibleEntryToExitEdge) {
  // Without an exit block nothing is added.
  {
    digraph g;
    g.set_graph_kind("cfg");
    node& e = basic_block(g, nullptr, "e", "entry");
    // The self-loop makes the block an edge end and therefore a dot node.
    g.add_edge(nullptr, e, e);
    std::string text = print(*g.make_dot_graph());
    EXPECT_EQ(text.find("invis"), std::string::npos) << text;
  }
  // Two entries: the smaller id in byte order wins, whatever the insertion order.
  {
    digraph g;
    g.set_graph_kind("cfg");
    // "Z" sorts before "a" because upper-case letters have smaller byte values (0x5A against
    // 0x61). An order that ignored case would pick "a".
    node& z = basic_block(g, nullptr, "Z", "entry");
    node& a = basic_block(g, nullptr, "a", "entry");
    node& x = basic_block(g, nullptr, "x", "exit");
    g.add_edge(nullptr, z, x);
    g.add_edge(nullptr, a, x);
    std::string text = print(*g.make_dot_graph());
    EXPECT_NE(text.find("    Z:s -> x:n [style=invis; constraint=true];\n"), std::string::npos)
        << text;
  }
}

// Each row is a set of flags and the full attribute list it must give. The rows with two flags fix
// the precedence: FAKE with DFS_BACK looks like DFS_BACK alone, and FALLTHRU beside TRUE_VALUE
// leaves the colour black.
TEST(DigraphToDot, EdgeStylesByFlag) {
  struct {
    std::initializer_list<const char*> flags;
    const char* attrs;
  } cases[] = {
      {{}, " [style=\"solid,bold\"; color=black; weight=\"10\"; constraint=true]"},
      {{"FAKE"}, " [style=dotted; color=green; weight=\"0\"; constraint=false]"},
      {{"FAKE", "ABNORMAL"}, " [style=dotted; color=red; weight=\"0\"; constraint=false]"},
      {{"DFS_BACK", "FALLTHRU"},
       " [style=\"dotted,bold\"; color=blue; weight=\"10\"; constraint=false]"},
      {{"FAKE", "DFS_BACK"},
       " [style=\"dotted,bold\"; color=blue; weight=\"10\"; constraint=false]"},
      {{"TRUE_VALUE", "FALLTHRU"},
       " [style=\"solid,bold\"; color=black; weight=\"100\"; constraint=true]"},
      {{"TRUE_VALUE"},
       " [style=\"solid,bold\"; color=forestgreen; weight=\"10\"; constraint=true]"},
      {{"FALSE_VALUE"},
       " [style=\"solid,bold\"; color=darkorange; weight=\"10\"; constraint=true]"},
      {{"fallthru", "ABNORMAL"},
       " [style=\"solid,bold\"; color=red; weight=\"10\"; constraint=true]"},
  };
  for (const auto& c : cases) {
    digraph g;
    node& n = add(g, nullptr, "n");
    digraphs::edge& e = g.add_edge(nullptr, n, n);
    e.set_property(cfg::edge_flags, strings(c.flags));
    // The ends "a" and "b" are placeholders. style_edge reads only the properties of e and writes
    // to es, so the names need not match the graph.
    dot::edge_stmt es(dot::node_id("a"), dot::node_id("b"));
    digraphs::cfg_dot_converter conv;
    conv.style_edge(e, es);
    std::string flags;
    for (const char* f : c.flags)
      flags += std::string(f) + " ";
    EXPECT_EQ(print(es), std::string("a -> b") + c.attrs) << "flags: " << flags;
  }
}

TEST(DigraphToDot, LoopShadingAndNonLoops) {
  struct {
    int64_t depth;
    const char* color;
  } cases[] = {{1, "grey88"}, {2, "grey77"}, {3, "grey66"}, {4, "grey88"}, {0, "grey66"}};
  // The depths run through one full cycle, its restart at 4 and the wrap below 1 at 0. No loop
  // number is set, so the expected text has no label.
  for (const auto& c : cases) {
    digraph g;
    node& n = add(g, nullptr, "l");
    n.set_property(cfg::node_kind, "loop");
    n.set_property(cfg::loop_depth, c.depth);
    dot::subgraph sg("s");
    digraphs::cfg_dot_converter().style_subgraph(n, sg);
    EXPECT_EQ(print(sg), std::string("\nsubgraph s {\n    fillcolor=") + c.color +
                             ";\n    style=filled;\n    color=darkgreen;\n    labeljust=l;\n"
                             "    penwidth=\"2\";\n\n}")
        << "depth " << c.depth;
  }
  // A function or a node without kind gets nothing.
  for (const char* kind : {"function", static_cast<const char*>(nullptr)}) {
    digraph g;
    node& n = add(g, nullptr, "f");
    if (kind)
      n.set_property(cfg::node_kind, kind);
    // A loop number alone must not trigger the style; the node's kind decides.
    n.set_property(cfg::loop_num, 3);
    dot::subgraph sg("s");
    digraphs::cfg_dot_converter().style_subgraph(n, sg);
    EXPECT_TRUE(sg.m_stmt_list.m_stmts.empty());
  }
}

// Looks for an executable named dot in each PATH directory in turn. An empty entry means the
// current directory, and an unset PATH is treated as one empty entry.
bool dot_on_path() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  // The comparison includes the end so that a trailing empty entry is seen. For "a:" the second
  // pass starts at 2, equal to the size, and tests "./dot"; start then becomes 3 and the loop
  // ends.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (access(((dir.empty() ? "." : dir) + "/dot").c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// The golden texts are what the HTML report hands to Graphviz: each must render.
TEST(DigraphToDot, GoldenTextsRenderWithGraphviz) {
  // Graphviz is optional on a build machine, so its absence skips the test instead of failing it.
  if (!dot_on_path())
    GTEST_SKIP() << "Graphviz dot is not on PATH";
  for (const char* name : {"plain.dot", "cfg.dot", "state.dot"}) {
    std::string file = std::string(DIGRAPHS_TESTDATA_DIR) + "/" + name;
    // The list must end with a null pointer. The picture is thrown away, since only the exit
    // status matters.
    const char* argv[] = {"dot", "-Tsvg", "-o", "/dev/null", file.c_str(), nullptr};
    pid_t pid;
    // posix_spawnp returns an error number directly, 0 meaning success, and searches PATH by
    // itself. On failure the test must stop, because pid would not name a child to wait for.
    ASSERT_EQ(posix_spawnp(&pid, "dot", nullptr, nullptr, const_cast<char* const*>(argv), environ),
              0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has meaning only if the process ended normally, so that is tested first;
    // death by a signal also counts as a rejection. EXPECT lets the remaining files still be
    // tried.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " was rejected";
  }
}

} // namespace
