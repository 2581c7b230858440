// The dot statement tree: exact text of a whole graph with attributes, ports and a
// subgraph, id quoting, attribute lists, compass points and deep copies.
#include "diagnostics/dot/dot.h"

#include "diagnostics/xml/xml.h"
#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each call renders through a fresh printer, so the text compared is exactly what one node wrote,
// trailing newlines included. The std::string result holds its own text once pp is gone.
std::string print(const dot::ast_node& n) {
  pretty_printer pp;
  dot::writer w(pp);
  n.print(w);
  return pp_get_formatted_text(&pp);
}

// An id prints bare when it is a letter or underscore followed by letters, digits or underscores.
// Everything else is quoted, the empty id included. The backslash cases depend on position: in the
// input of two backslashes and a quote, the run doubles to four and the quote gains one of its
// own, while the two backslashes before "lb" stay two.
TEST(DotId, QuotingRule) {
  struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"a", "a"},
      {"_x9", "_x9"},
      {"Node_42", "Node_42"},
      {"", "\"\""},
      {"9lives", "\"9lives\""},
      {"a b", "\"a b\""},
      {"a-b", "\"a-b\""},
      {"a:b", "\"a:b\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},
      // double quotes are escaped; other backslashes and newlines pass unchanged
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\nb\nc", "\"a\\nb\nc\""},
      {"a\\\\lb", "\"a\\\\lb\""},
      // a backslash run before a quote or the end is doubled, so it cannot escape that quote
      {"x\\", "\"x\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"\\\\\"", "\"\\\\\\\\\\\"\""},
      // control characters and stray bytes as visible escapes: dot would copy the former
      // into its SVG, where they stop an XML reader
      {"a\x01"
       "b\x1b[m\tc",
       "\"a<U+0001>b<U+001B>[m\tc\""},
      {"x\xffy\xc3", "\"x<ff>y<c3>\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(print(dot::id(c.in)), c.out) << "id text: " << c.in;
  EXPECT_FALSE(dot::is_identifier(""));
  // A byte above 0x7f must not pass as a letter, even in first place.
  EXPECT_FALSE(dot::is_identifier("\x80"));
  EXPECT_TRUE(dot::is_identifier("_"));
}

// Markup ids are wrapped in one extra pair of angle brackets, hence the "<<table" at the start.
// The text "a<b" has to come out as "a&lt;b", or its bracket would read as a tag.
TEST(DotId, HtmlFromXmlNode) {
  xml::element table("table");
  table.set_attr("border", "0");
  xml::printer xp(table);
  xp.push_tag("tr");
  xp.add_text("a<b");
  xp.pop_tag("tr");
  dot::id html(table);
  EXPECT_EQ(html.m_kind, dot::id::kind::html);
  EXPECT_EQ(print(html), "<<table border=\"0\">\n  <tr>\n    a&lt;b\n  </tr>\n</table>\n>");
}

// The leading space belongs to the list, and an empty list prints nothing at all, so a statement
// without attributes gets neither a space nor brackets.
TEST(DotAttrList, EmptyAndTwoPairs) {
  dot::attr_list list;
  EXPECT_EQ(print(list), "");
  list.add("shape", "box");
  list.add("label", "two words");
  EXPECT_EQ(print(list), " [shape=box; label=\"two words\"]");
  // no merging: a repeated key prints twice
  list.add("shape", "circle");
  EXPECT_EQ(print(list), " [shape=box; label=\"two words\"; shape=circle]");
}

TEST(DotNodeId, Ports) {
  EXPECT_EQ(print(dot::node_id("n1")), "n1");
  EXPECT_EQ(print(dot::node_id(dot::id("n1"), dot::port(dot::compass_pt::e))), "n1:e");
  // With both parts present, the port name comes before the compass point.
  EXPECT_EQ(print(dot::node_id(dot::id("n1"), dot::port(dot::id("p 1"), dot::compass_pt::e))),
            "n1:\"p 1\":e");
  EXPECT_EQ(print(dot::node_id(dot::id("n1"), dot::port(dot::id("p")))), "n1:p");
}

TEST(DotNodeId, CopyIsDeep) {
  dot::node_id original(dot::id("a"), dot::port(dot::id("p"), dot::compass_pt::sw));
  dot::node_id copy(original);
  // ASSERT rather than EXPECT, because the next lines dereference the port.
  ASSERT_TRUE(copy.m_port);
  EXPECT_NE(copy.m_port.get(), original.m_port.get());
  EXPECT_NE(copy.m_port->m_id.get(), original.m_port->m_id.get());
  EXPECT_NE(copy.m_port->m_compass_pt.get(), original.m_port->m_compass_pt.get());
  // The original is changed only after the copy was made, so any part still shared would show up
  // in the printed copy.
  original.m_port->m_id->m_str = "changed";
  *original.m_port->m_compass_pt = dot::compass_pt::n;
  EXPECT_EQ(print(copy), "a:p:sw");
  // The target starts without a port, so assignment has to create one as well as replace the id.
  dot::node_id assigned("x");
  assigned = copy;
  EXPECT_EQ(print(assigned), "a:p:sw");
}

TEST(DotCompassPt, ParseExactNamesOnly) {
  const char* names[] = {"n", "ne", "e", "se", "s", "sw", "w", "nw", "c"};
  // The index doubles as the expected enumerator value, from 0 for "n" to 8 for "c", so reordering
  // the enum fails here.
  for (int i = 0; i < 9; i++) {
    dot::compass_pt pt;
    ASSERT_TRUE(dot::parse_compass_pt(names[i], &pt)) << names[i];
    EXPECT_EQ(static_cast<int>(pt), i);
    EXPECT_EQ(print(dot::port(pt)), std::string(":") + names[i]);
  }
  // Matching is case-sensitive and covers the whole string: "nee" fails although it starts with
  // the valid "ne".
  for (const char* bad : {"N", "NE", "north", "nee", "", "_"}) {
    dot::compass_pt pt = dot::compass_pt::c;
    EXPECT_FALSE(dot::parse_compass_pt(bad, &pt)) << bad;
  }
}

TEST(DotGraph, WithoutAndWithId) {
  EXPECT_EQ(print(dot::graph()), "digraph {\n}\n");
  EXPECT_EQ(print(dot::graph(dot::id("G"))), "digraph G {\n}\n");
  EXPECT_EQ(print(dot::graph(dot::id("my graph"))), "digraph \"my graph\" {\n}\n");
}

// Statements print in insertion order, four spaces deeper per level. The blank line before a
// subgraph carries the current indentation (four spaces, then eight in the nested one), while the
// blank line before a closing brace is empty. That trailing white space is part of the expected
// text.
TEST(DotGraph, FullGraphExactText) {
  dot::graph g(dot::id("G"));
  g.m_stmt_list.add_attr("rankdir", "LR");
  auto node_defaults = std::make_unique<dot::attr_stmt>(dot::attr_stmt::kind::node);
  node_defaults->set_attr("shape", "box");
  node_defaults->set_attr("fontname", "Courier New");
  g.add_stmt(std::move(node_defaults));
  auto a = std::make_unique<dot::node_stmt>(dot::id("a"));
  a->set_label("say \"hi\"");
  g.add_stmt(std::move(a));

  auto cluster = dot::make_subgraph("cluster_0");
  cluster->add_attr("label", "inner");
  cluster->add_stmt(std::make_unique<dot::node_stmt>(dot::id("b")));
  auto nested = dot::make_subgraph("cluster_1");
  nested->add_stmt(std::make_unique<dot::node_stmt>(dot::id("c")));
  cluster->add_stmt(std::move(nested));
  g.add_stmt(std::move(cluster));

  auto chain = std::make_unique<dot::edge_stmt>(dot::node_id("a"), dot::node_id("b"));
  // A third id extends the same statement, giving "a -> b -> c" with one shared attribute list.
  chain->m_node_ids.push_back(dot::node_id("c"));
  chain->set_attr("color", "red");
  g.add_stmt(std::move(chain));
  g.m_stmt_list.add_edge(dot::node_id(dot::id("a"), dot::port(dot::compass_pt::s)),
                         dot::node_id("1x"));
  g.add_stmt(std::make_unique<dot::attr_stmt>(dot::attr_stmt::kind::edge));
  g.add_stmt(std::make_unique<dot::attr_stmt>(dot::attr_stmt::kind::graph));

  EXPECT_EQ(print(g), "digraph G {\n"
                      "    rankdir=LR;\n"
                      "    node [shape=box; fontname=\"Courier New\"];\n"
                      "    a [label=\"say \\\"hi\\\"\"];\n"
                      "    \n"
                      "    subgraph cluster_0 {\n"
                      "        label=inner;\n"
                      "        b;\n"
                      "        \n"
                      "        subgraph cluster_1 {\n"
                      "            c;\n"
                      "\n"
                      "        };\n"
                      "\n"
                      "    };\n"
                      "    a -> b -> c [color=red];\n"
                      "    a:s -> \"1x\";\n"
                      "    edge;\n"
                      "    graph;\n"
                      "}\n");
}

using DotDeathTest = ::testing::Test;

// Death tests run the statement in a child process, so the abort does not end the test run. The
// pattern stops after "at " to stay independent of file and line. Compass points end at 8, so 9 is
// the first value out of range.
TEST_F(DotDeathTest, OutOfRangeKindsFailTheCheck) {
  dot::id bad("x");
  bad.m_kind = static_cast<dot::id::kind>(3);
  EXPECT_DEATH(print(bad), "internal compiler error: in print, at ");
  dot::attr_stmt stmt(static_cast<dot::attr_stmt::kind>(7));
  EXPECT_DEATH(print(stmt), "internal compiler error: in print, at ");
  dot::port p(static_cast<dot::compass_pt>(9));
  EXPECT_DEATH(print(p), "internal compiler error: in print, at ");
}

} // namespace
