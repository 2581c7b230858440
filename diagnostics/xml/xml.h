// The XML and XHTML model of the driver family: the HTML report is one tree of these nodes,
// source quotes and event paths are written into it, and graphs add SVG and tables. Trees
// are built in document order through xml::printer, which keeps the stack of open elements,
// and written as text through a pretty_printer. There is no reader.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class pretty_printer;

namespace xml {

class text;
class element;

// Writes text with '"', '&', '\'', '<' and '>' as entity references, a character that XML 1.0
// forbids as "<U+XXXX>" and a byte that starts no valid UTF-8 character as "<XX>" (both
// escaped in turn), everything else unchanged.
void write_escaped_text(pretty_printer* pp, const char* text);

class node {
public:
  node() = default;
  node(const node&) = delete;
  node& operator=(const node&) = delete;
  virtual ~node() = default;

  // depth counts the enclosing elements; indentation (two blanks per level) and newlines
  // are written only when indent is true.
  virtual void write_as_xml(pretty_printer* pp, int depth, bool indent) const = 0;
  virtual text* as_text() { return nullptr; }
  virtual element* as_element() { return nullptr; }

  // Writes the node at depth 0, indented, to the stream (standard error by default).
  void dump(FILE* out) const;
  void dump() const { dump(stderr); }
};

// Shared by documents and elements: an ordered list of owned children.
class node_with_children : public node {
public:
  void add_child(std::unique_ptr<node> child);
  const std::vector<std::unique_ptr<node>>& children() const { return m_children; }

protected:
  void write_children(pretty_printer* pp, int depth, bool indent) const;
  std::vector<std::unique_ptr<node>> m_children;
};

class document : public node_with_children {
public:
  void write_as_xml(pretty_printer* pp, int depth, bool indent) const override;
  // The document type declaration, written after the XML declaration.
  void set_doctype(std::unique_ptr<node> doctype) { m_doctype = std::move(doctype); }

private:
  std::unique_ptr<node> m_doctype;
};

class text : public node {
public:
  explicit text(std::string str) : m_str(std::move(str)) {}
  void write_as_xml(pretty_printer* pp, int depth, bool indent) const override;
  text* as_text() override { return this; }
  const std::string& get_text() const { return m_str; }
  void append(const std::string& more) { m_str += more; }

private:
  std::string m_str;
};

// Written exactly as it stands: SVG documents, scripts.
class raw : public node {
public:
  explicit raw(std::string str) : m_str(std::move(str)) {}
  void write_as_xml(pretty_printer* pp, int depth, bool indent) const override;
  const std::string& get_text() const { return m_str; }

private:
  std::string m_str;
};

class comment : public node {
public:
  explicit comment(std::string str) : m_str(std::move(str)) {}
  void write_as_xml(pretty_printer* pp, int depth, bool indent) const override;

private:
  std::string m_str;
};

class element : public node_with_children {
public:
  // With preserve_whitespace the content is written on the start tag's line, untouched.
  explicit element(std::string name, bool preserve_whitespace = false)
      : m_name(std::move(name)), m_preserve_whitespace(preserve_whitespace) {}

  void write_as_xml(pretty_printer* pp, int depth, bool indent) const override;
  element* as_element() override { return this; }

  // Merges with a text node that is the last child, so adjacent text is one node.
  void add_text(const std::string& str);
  // The printer's formatted text; the printer keeps it.
  void add_text_from_pp(pretty_printer* pp);
  void add_comment(const std::string& str);

  // A new name goes at the end of the attribute order; a known one keeps its place.
  void set_attr(const char* name, std::string value);
  // The value, or null when absent.
  const char* get_attr(const char* name) const;

  element* find_child_element(const std::string& name) const;

  const std::string& get_name() const { return m_name; }
  bool preserves_whitespace() const { return m_preserve_whitespace; }

private:
  std::string m_name;
  bool m_preserve_whitespace;
  std::map<std::string, std::string> m_attributes;
  std::vector<std::string> m_key_insertion_order;
};

// Builds a tree like writing markup in sequence: push a tag, add attributes and content,
// pop it. Every operation acts on the innermost open element; the bottom of the stack is
// the insertion point given at construction.
class printer {
public:
  // With check_tags, pop_tag insists on the name of the element it closes.
  explicit printer(element& insertion_point, bool check_tags = false);

  void push_tag(std::string name, bool preserve_whitespace = false);
  void push_tag_with_class(std::string name, std::string class_, bool preserve_whitespace = false);
  void push_element(std::unique_ptr<element> new_element);
  void pop_tag(const char* expected_name);

  void set_attr(const char* name, std::string value);
  void add_text(const std::string& str);
  void add_text_from_pp(pretty_printer* pp);
  void add_raw(std::string str);
  // Appends without making the node current.
  void append(std::unique_ptr<node> new_node);

  // The innermost open element.
  element* get_insertion_point() const;
  size_t get_num_open_tags() const { return m_open_tags.size(); }

  // The open tags and the tree below the insertion point, on standard error.
  void dump() const;

private:
  std::vector<element*> m_open_tags;
  bool m_check_tags;
};

// push_tag now, pop_tag with the same name when the scope ends.
class scoped_element {
public:
  scoped_element(printer& xp, std::string name, bool preserve_whitespace = false)
      : m_printer(xp), m_name(name) {
    xp.push_tag(std::move(name), preserve_whitespace);
  }
  ~scoped_element() { m_printer.pop_tag(m_name.c_str()); }
  scoped_element(const scoped_element&) = delete;
  scoped_element& operator=(const scoped_element&) = delete;

private:
  printer& m_printer;
  std::string m_name;
};

} // namespace xml
