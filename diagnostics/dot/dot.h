// A small statement tree of the Graphviz dot language and its exact text form. Graphs that
// diagnostics carry (directed graphs, program states) are converted into this tree, printed
// as dot text for the HTML report, and rendered to SVG by the outside program "dot"
// (graphviz.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class pretty_printer;

namespace xml {
class node;
}

namespace dot {

// The printing context: the printer receiving the text and the indentation level (four
// blanks per level). The printer must not wrap.
class writer {
public:
  explicit writer(pretty_printer& pp) : m_pp(pp), m_indent(0) {}

  void indent();
  void write_string(const char* str);
  void write_character(char ch);
  void write_newline();
  void push_indent() { m_indent++; }
  void pop_indent() { m_indent--; }

  pretty_printer& get_pp() const { return m_pp; }
  int32_t get_indent() const { return m_indent; }

private:
  pretty_printer& m_pp;
  int32_t m_indent;
};

struct ast_node {
  virtual ~ast_node() = default;
  virtual void print(writer& w) const = 0;
  // Prints through a fresh printer to standard error, then a newline (a debugging aid).
  void dump() const;
};

// Letters, digits and underscores, not starting with a digit; ASCII only, never empty.
bool is_identifier(const char* str);

struct id : public ast_node {
  enum class kind : int32_t { identifier = 0, quoted = 1, html = 2 };

  // An identifier when is_identifier accepts the text, otherwise a quoted string.
  id(std::string str);
  id(const char* str) : id(std::string(str)) {}
  // HTML-like label: the node as indented XML.
  id(const xml::node& n);

  void print(writer& w) const override;

  std::string m_str;
  kind m_kind;
};

struct kv_pair : public ast_node {
  kv_pair(id key, id value) : m_key(std::move(key)), m_value(std::move(value)) {}
  void print(writer& w) const override;

  id m_key;
  id m_value;
};

struct attr_list : public ast_node {
  void print(writer& w) const override;
  // Appends; a key set twice is printed twice.
  void add(id key, id value) { m_kvs.emplace_back(std::move(key), std::move(value)); }

  std::vector<kv_pair> m_kvs;
};

struct stmt : public ast_node {};

struct node_id;

struct stmt_list : public ast_node {
  void print(writer& w) const override;
  void add_stmt(std::unique_ptr<stmt> s) { m_stmts.push_back(std::move(s)); }
  void add_attr(id key, id value);
  void add_edge(node_id a, node_id b);

  std::vector<std::unique_ptr<stmt>> m_stmts;
};

struct graph : public ast_node {
  graph() = default;
  explicit graph(id id_) : m_id(std::make_unique<id>(std::move(id_))) {}
  void print(writer& w) const override;
  void add_stmt(std::unique_ptr<stmt> s) { m_stmt_list.add_stmt(std::move(s)); }

  std::unique_ptr<id> m_id;
  stmt_list m_stmt_list;
};

struct attributed_stmt : public stmt {
  void set_attr(id key, id value) { m_attrs.add(std::move(key), std::move(value)); }
  void set_label(id value) { set_attr(id("label"), std::move(value)); }

  attr_list m_attrs;
};

struct node_stmt : public attributed_stmt {
  explicit node_stmt(id id_) : m_id(std::move(id_)) {}
  void print(writer& w) const override;

  id m_id;
};

struct attr_stmt : public attributed_stmt {
  enum class kind : int32_t { graph = 0, node = 1, edge = 2 };
  explicit attr_stmt(kind k) : m_kind(k) {}
  void print(writer& w) const override;

  kind m_kind;
};

struct kv_stmt : public stmt {
  explicit kv_stmt(kv_pair kv) : m_kv(std::move(kv)) {}
  void print(writer& w) const override;

  kv_pair m_kv;
};

enum class compass_pt : int32_t { n = 0, ne, e, se, s, sw, w, nw, c };

// True and the value when str is exactly one of the nine names ("n" ... "c").
bool parse_compass_pt(const char* str, compass_pt* out);

struct port : public ast_node {
  port() = default;
  explicit port(id id_) : m_id(std::make_unique<id>(std::move(id_))) {}
  explicit port(compass_pt pt) : m_compass_pt(std::make_unique<compass_pt>(pt)) {}
  port(id id_, compass_pt pt)
      : m_id(std::make_unique<id>(std::move(id_))), m_compass_pt(std::make_unique<compass_pt>(pt)) {
  }
  port(const port& other);
  port& operator=(const port& other);
  void print(writer& w) const override;

  std::unique_ptr<id> m_id;
  std::unique_ptr<compass_pt> m_compass_pt;
};

struct node_id : public ast_node {
  node_id(id id_) : m_id(std::move(id_)) {}
  node_id(const char* str) : m_id(str) {}
  node_id(id id_, port p) : m_id(std::move(id_)), m_port(std::make_unique<port>(std::move(p))) {}
  node_id(const node_id& other);
  node_id& operator=(const node_id& other);
  void print(writer& w) const override;

  id m_id;
  std::unique_ptr<port> m_port;
};

struct edge_stmt : public attributed_stmt {
  edge_stmt(node_id a, node_id b) {
    m_node_ids.push_back(std::move(a));
    m_node_ids.push_back(std::move(b));
  }
  void print(writer& w) const override;

  std::vector<node_id> m_node_ids;
};

struct subgraph : public stmt {
  explicit subgraph(id id_) : m_id(std::move(id_)) {}
  void print(writer& w) const override;
  void add_stmt(std::unique_ptr<stmt> s) { m_stmt_list.add_stmt(std::move(s)); }
  void add_attr(id key, id value) { m_stmt_list.add_attr(std::move(key), std::move(value)); }

  id m_id;
  stmt_list m_stmt_list;
};

std::unique_ptr<subgraph> make_subgraph(id id_);

} // namespace dot
