// XML trees: exact written text (indentation, preserve-whitespace, escaping, attribute
// order, raw nodes), text merging, and the element stack rules of xml::printer.
#include "diagnostics/xml/xml.h"

#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Converting the printer's text to the returned std::string copies it before pp is destroyed, so
// callers may keep the result.
std::string write(const xml::node& n, int depth = 0, bool indent = true) {
  pretty_printer pp;
  n.write_as_xml(&pp, depth, indent);
  return pp_get_formatted_text(&pp);
}

std::string dumped(const xml::node& n) {
  char* data = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&data, &size);
  n.dump(mem);
  // Closing the stream flushes it and settles data and size, so both are read only after this
  // line. The buffer is the caller's to release, hence the free() once it has been copied.
  std::fclose(mem);
  std::string result(data, size);
  std::free(data);
  return result;
}

// The printer works on the element html points at, so the element goes to the document only after
// the last pop. The html tag itself stays open in xp, which leaves the finished tree unaffected.
std::unique_ptr<xml::document> html_title_document(bool preserve_title) {
  auto doc = std::make_unique<xml::document>();
  auto html = std::make_unique<xml::element>("html");
  xml::printer xp(*html);
  xp.push_tag("head");
  xp.push_tag("title", preserve_title);
  xp.add_text("T");
  xp.pop_tag("title");
  xp.pop_tag("head");
  doc->add_child(std::move(html));
  return doc;
}

// Each level adds two spaces and text takes a line of its own: html is at depth 0, head at 1,
// title at 2 and the T at 3, hence six spaces.
TEST(XmlWrite, DocumentIndentation) {
  EXPECT_EQ(dumped(*html_title_document(false)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                 "<html>\n"
                                                 "  <head>\n"
                                                 "    <title>\n"
                                                 "      T\n"
                                                 "    </title>\n"
                                                 "  </head>\n"
                                                 "</html>\n");
}

TEST(XmlWrite, PreserveWhitespaceKeepsContentOnTheStartTagLine) {
  EXPECT_EQ(dumped(*html_title_document(true)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                "<html>\n"
                                                "  <head>\n"
                                                "    <title>T</title>\n"
                                                "  </head>\n"
                                                "</html>\n");
  // nothing inside a preserved element is indented, however deep
  xml::element pre("pre", true);
  xml::printer xp(pre);
  xp.push_tag("span");
  xp.add_text("a\n  b");
  xp.pop_tag("span");
  // Depth 1 puts two spaces before the start tag of pre. The span was pushed without asking for
  // preservation and still gets no indentation, and the newline inside the text passes through
  // unchanged.
  EXPECT_EQ(write(pre, 1), "  <pre><span>a\n  b</span></pre>\n");
}

TEST(XmlWrite, DocumentWithDoctypeAndNoIndent) {
  struct doctype : xml::node {
    void write_as_xml(pretty_printer* pp, int, bool) const override {
      pp_append_string(pp, "<!DOCTYPE html>");
      pp_append_newline(pp);
    }
  };
  xml::document doc;
  // The doctype comes out between the XML declaration and the child elements. It ends its own
  // line, because with indent off only the declaration adds a newline here and nothing follows the
  // closing p tag.
  doc.set_doctype(std::make_unique<doctype>());
  auto p = std::make_unique<xml::element>("p");
  p->add_text("x");
  doc.add_child(std::move(p));
  EXPECT_EQ(write(doc, 0, false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE html>\n"
                                  "<p>x</p>");
}

// An element without children is written as a single tag whether indentation is on or off.
TEST(XmlWrite, EmptyElementSelfCloses) {
  xml::element body("body");
  xml::printer xp(body);
  xp.push_tag("br");
  xp.pop_tag("br");
  EXPECT_EQ(write(body), "<body>\n  <br/>\n</body>\n");
  EXPECT_EQ(write(xml::element("hr"), 0, false), "<hr/>");
}

TEST(XmlWrite, Escaping) {
  // The last row is the three-byte form of the surrogate U+D800, which is not valid UTF-8, so its
  // bytes are escaped one by one. U+FFFE is well-formed UTF-8 but forbidden in XML, so it is
  // escaped as one character, while its neighbour U+FFFD is allowed and stays.
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<b&c'd", "a&lt;b&amp;c&apos;d"},
      {"\"x\" > y", "&quot;x&quot; &gt; y"},
      {"", ""},
      {"\t\n\r\x7f", "\t\n\r\x7f"},
      // characters XML 1.0 forbids and bytes that are not UTF-8 become visible escapes
      {"\xc3\xa9\x01", "\xc3\xa9&lt;U+0001&gt;"},
      {"a\x1b[2Jb", "a&lt;U+001B&gt;[2Jb"},
      {"\xff\xc3", "&lt;ff&gt;&lt;c3&gt;"},
      {"\xef\xbf\xbe\xef\xbf\xbd", "&lt;U+FFFE&gt;\xef\xbf\xbd"},
      {"\xed\xa0\x80", "&lt;ed&gt;&lt;a0&gt;&lt;80&gt;"},
  };
  for (const auto& c : cases) {
    // A new printer for each row keeps the output of earlier rows out of the comparison.
    pretty_printer pp;
    xml::write_escaped_text(&pp, c.in);
    EXPECT_EQ(std::string(pp_get_formatted_text(&pp)), c.out) << c.in;
  }
  xml::element a("a");
  a.set_attr("title", "<&'\">");
  a.add_text("1 < 2");
  a.add_comment("c & d");
  // XML allows neither a double hyphen inside a comment nor a hyphen directly before its end. The
  // pair is split by a space, and the space before the closing mark separates the last hyphen.
  a.add_comment("x--y-");
  EXPECT_EQ(write(a, 0, false), "<a title=\"&lt;&amp;&apos;&quot;&gt;\">1 &lt; 2<!-- c &amp; d "
                                "--><!-- x- -y- --></a>");
}

TEST(XmlElement, AttributeOrderIsFirstSetting) {
  xml::element div("div");
  div.set_attr("id", "one");
  div.set_attr("class", "c");
  // Setting id again replaces its value but keeps its first position, so it is still written
  // before class.
  div.set_attr("id", "two");
  EXPECT_EQ(write(div, 0, false), "<div id=\"two\" class=\"c\"/>");
  EXPECT_STREQ(div.get_attr("id"), "two");
  // A missing attribute is reported as null, so callers must test the result before using it as
  // text.
  EXPECT_EQ(div.get_attr("style"), nullptr);
}

TEST(XmlElement, AdjacentTextMergesButRawSeparates) {
  xml::element p("p");
  p.add_text("a");
  p.add_text("b");
  // This has to be an ASSERT: the next line indexes the first child and must not run if there is
  // none.
  ASSERT_EQ(p.children().size(), 1u);
  EXPECT_EQ(p.children()[0]->as_text()->get_text(), "ab");

  xml::element q("q");
  xml::printer xp(q);
  xp.add_text("a");
  xp.add_raw("<b/>");
  xp.add_text("c");
  EXPECT_EQ(q.children().size(), 3u);
  EXPECT_EQ(write(q, 0, false), "<q>a<b/>c</q>");
}

TEST(XmlElement, TextFromPrinterLeavesItsBuffer) {
  pretty_printer pp;
  pp_append_string(&pp, "x<y");
  xml::element e("e");
  xml::printer xp(e);
  xp.add_text_from_pp(&pp);
  // Taking the text only reads the source printer. Escaping happens later, when e is written, so
  // the buffer still holds the bare character.
  EXPECT_EQ(std::string(pp_get_formatted_text(&pp)), "x<y");
  EXPECT_EQ(write(e, 0, false), "<e>x&lt;y</e>");
}

TEST(XmlElement, FindChildElement) {
  xml::element root("root");
  root.add_text("t");
  root.add_child(std::make_unique<xml::element>("a"));
  auto second = std::make_unique<xml::element>("b");
  // The plain pointer is taken before the move, which leaves second null. The element keeps its
  // address inside the tree, so the first of the two b children can be recognised by identity.
  xml::element* b = second.get();
  root.add_child(std::move(second));
  root.add_child(std::make_unique<xml::element>("b"));
  EXPECT_EQ(root.find_child_element("b"), b);
  EXPECT_EQ(root.find_child_element("t"), nullptr);
}

// The span is at depth 2, which accounts for the four spaces that follow the raw text on its line.
TEST(XmlWrite, RawIsWrittenWhereTheOutputStands) {
  xml::element div("div");
  xml::printer xp(div);
  xp.push_tag("p");
  xp.add_raw("<svg/>");
  xp.push_tag("span");
  xp.add_text("x");
  xp.pop_tag("span");
  xp.pop_tag("p");
  // the raw text starts a line unindented, and the next sibling's indentation follows on
  // the same line
  EXPECT_EQ(write(div), "<div>\n"
                        "  <p>\n"
                        "<svg/>    <span>\n"
                        "      x\n"
                        "    </span>\n"
                        "  </p>\n"
                        "</div>\n");
}

TEST(XmlPrinter, PushTagWithClassAppendAndInsertionPoint) {
  xml::element body("body");
  xml::printer xp(body, true);
  EXPECT_EQ(xp.get_insertion_point(), &body);
  xp.push_tag_with_class("div", "box", false);
  xp.set_attr("id", "d");
  xml::element* div = xp.get_insertion_point();
  EXPECT_EQ(div->get_name(), "div");
  // Appending adds a child without entering it, so the insertion point stays on the div, unlike
  // after a push.
  xp.append(std::make_unique<xml::element>("img"));
  EXPECT_EQ(xp.get_insertion_point(), div);
  {
    // The span is pushed by the constructor and popped when s leaves the block, which restores the
    // div.
    xml::scoped_element s(xp, "span");
    EXPECT_EQ(xp.get_insertion_point()->get_name(), "span");
  }
  EXPECT_EQ(xp.get_insertion_point(), div);
  xp.pop_tag("div");
  EXPECT_EQ(write(body, 0, false), "<body><div class=\"box\" id=\"d\"><img/><span/></div></body>");
}

TEST(XmlPrinter, WithoutCheckTagsWrongNameClosesCurrent) {
  xml::element root("root");
  xml::printer xp(root, false);
  xp.push_tag("div");
  xp.push_tag("span");
  // The innermost open tag is span. With checking off the name given is ignored, so this closes
  // span and leaves div open.
  xp.pop_tag("div");
  EXPECT_EQ(xp.get_insertion_point()->get_name(), "div");
}

using XmlDeathTest = ::testing::Test;

// Each statement runs in a child process, so the abort does not end the test run. The first check
// also pins the signal, which EXPECT_DEATH alone would not.
TEST_F(XmlDeathTest, PrinterStackRules) {
  // without a registered handler the fallback reports and aborts
  EXPECT_EXIT(
      {
        xml::element root("root");
        xml::printer xp(root, true);
        xp.push_tag("span");
        xp.pop_tag("div");
      },
      ::testing::KilledBySignal(SIGABRT), "internal compiler error: in pop_tag, at ");
  // The leading anchor requires the message to be the first thing on stderr, and the rest requires
  // a file and line number.
  EXPECT_DEATH(
      {
        xml::element root("root");
        xml::printer xp(root, true);
        xp.push_tag("span");
        xp.pop_tag("div");
      },
      "^internal compiler error: in pop_tag, at .*xml.cc:[0-9]+\n");
  // The root counts as an open tag and may be popped once; the second pop finds the stack empty.
  EXPECT_DEATH(
      {
        xml::element root("root");
        xml::printer xp(root);
        xp.pop_tag("root");
        xp.pop_tag("root");
      },
      "internal compiler error: in pop_tag, at ");
  // Once the root is popped there is no element to receive text, so the failure is reported by
  // get_insertion_point rather than add_text.
  EXPECT_DEATH(
      {
        xml::element root("root");
        xml::printer xp(root);
        xp.pop_tag("root");
        xp.add_text("x");
      },
      "internal compiler error: in get_insertion_point, at ");
}

// The objects are shared by all the checks: each failing call happens in a child process and
// leaves the parent's copies as they were.
TEST_F(XmlDeathTest, NullArgumentsAreInternalErrors) {
  xml::element root("root");
  xml::printer xp(root);
  EXPECT_DEATH(xp.push_element(nullptr), "in push_element, at ");
  EXPECT_DEATH(xp.append(nullptr), "in append, at ");
  EXPECT_DEATH(root.add_child(nullptr), "in add_child, at ");
  pretty_printer pp;
  EXPECT_DEATH(xml::write_escaped_text(&pp, nullptr), "in write_escaped_text, at ");
}

TEST(XmlPrinter, DumpListsOpenTagsAndTree) {
  xml::element root("root");
  xml::printer xp(root);
  xp.push_tag("a");
  // Capturing starts before dump(), which writes to stderr. The tag a is left open on purpose, so
  // the count is 2 with the root included, and the tree is shown one level in.
  testing::internal::CaptureStderr();
  xp.dump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "open tags: 2: <root> <a>\n"
                                                    "xml:\n"
                                                    "  <root>\n"
                                                    "    <a/>\n"
                                                    "  </root>\n");
}

} // namespace
