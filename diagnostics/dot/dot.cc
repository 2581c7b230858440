// Printing the dot statement tree. The text form is fixed byte for byte: the HTML report
// embeds it and tests compare it, so nothing here sorts, wraps or reformats.
#include "diagnostics/dot/dot.h"

#include "diagnostics/xml/xml.h"
#include "libpp/charset.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <cstdio>
#include <cstring>

namespace dot {

// ---- writer ----

void writer::indent() {
  // Four blanks per level, so level 2 writes eight. At level 0 nothing is written.
  for (int32_t i = 0; i < m_indent * 4; i++)
    pp_append_char(&m_pp, ' ');
}

void writer::write_string(const char* str) {
  pp_append_string(&m_pp, str);
}

void writer::write_character(char ch) {
  // Where char is signed, bytes from 0x80 up would be negative; the cast keeps the parts of a
  // UTF-8 sequence in the range 0 to 255.
  pp_append_char(&m_pp, static_cast<unsigned char>(ch));
}

void writer::write_newline() {
  pp_append_newline(&m_pp);
}

void ast_node::dump() const {
  pretty_printer pp;
  // The text collects in the printer's buffer, and the stream set here is where pp_write_to_stream
  // sends it at the end.
  pp.m_buffer->m_stream = stderr;
  writer w(pp);
  print(w);
  pp_append_newline(&pp);
  pp_write_to_stream(&pp);
  std::fflush(stderr);
}

// ---- ids ----

namespace {

// Compares ranges by hand so that the result does not depend on the locale, as isalpha would.
bool ascii_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

} // namespace

// The first character is tested apart because a digit may not stand there: "_1" is accepted, "16"
// is not. An empty string fails at its terminator, so it gets quoted. The argument must not be
// null.
bool is_identifier(const char* str) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(str);
  if (!(*p == '_' || ascii_letter(*p)))
    return false;
  for (p++; *p; p++)
    if (!(*p == '_' || ascii_letter(*p) || ascii_digit(*p)))
      return false;
  return true;
}

// The kind is worked out from m_str, not from the parameter, which has been moved from. This
// relies on m_str being declared before m_kind in the struct, since members are initialised in
// declaration order.
id::id(std::string str)
    : m_str(std::move(str)),
      m_kind(is_identifier(m_str.c_str()) ? kind::identifier : kind::quoted) {}

// The markup is rendered once, here, so later changes to the node do not show in the id. Printing
// then adds just the angle brackets.
id::id(const xml::node& n) : m_kind(kind::html) {
  pretty_printer pp;
  n.write_as_xml(&pp, 0, true);
  m_str = pp_get_formatted_text(&pp);
}

void id::print(writer& w) const {
  switch (m_kind) {
  case kind::identifier:
    w.write_string(m_str.c_str());
    return;
  case kind::quoted:
    // Backslashes pass through so that dot's own escapes (\n, \l) keep working, except a
    // run of them that stands before a double quote or the closing quote: dot reads a
    // backslash pair as one backslash, so doubling that run keeps the quote intact and a
    // label cannot end the string early and inject attributes of its own.
    w.write_character('"');
    for (size_t i = 0; i < m_str.size();) {
      if (m_str[i] == '\\') {
        size_t end = i;
        while (end < m_str.size() && m_str[end] == '\\')
          end++;
        // A run of backslashes at the end of the text counts as standing before a quote, because
        // the closing quote comes next. A label ending in one backslash is written with two, while
        // the one in \n stays single.
        const bool before_quote = end == m_str.size() || m_str[end] == '"';
        for (; i < end; i++) {
          if (before_quote)
            w.write_character('\\');
          w.write_character('\\');
        }
        continue;
      }
      // Adds just the backslash; the quote itself is written by the copy loop below.
      if (m_str[i] == '"')
        w.write_character('\\');
      // dot copies a control character into its SVG, where an XML reader stops at it, and
      // reads a stray byte as Latin-1 with a warning: both go in as visible escapes.
      const auto* at = reinterpret_cast<const uint8_t*>(m_str.data() + i);
      cppchar_t code_point;
      size_t n = valid_utf8_char_length(at, m_str.size() - i, &code_point);
      char escape[16];
      // The length is tested first because code_point is meaningful only for a valid sequence.
      // Control characters take a single byte, so *at is the code point too: byte 0x07 becomes
      // <U+0007>, and a stray 0xff becomes <ff>. Tab, newline and carriage return pass unchanged.
      if (n == 0 ||
          (code_point < 0x20 && code_point != '\t' && code_point != '\n' && code_point != '\r')) {
        std::snprintf(escape, sizeof escape, n == 0 ? "<%02x>" : "<U+%04X>", *at);
        w.write_string(escape);
        // Skips one byte only, so decoding resumes at the very next byte after a bad one.
        i++;
        continue;
      }
      // Copies the whole sequence, so its continuation bytes are not examined again as characters
      // of their own.
      for (size_t k = 0; k < n; k++)
        w.write_character(m_str[i + k]);
      i += n;
    }
    w.write_character('"');
    return;
  case kind::html:
    w.write_character('<');
    w.write_string(m_str.c_str());
    w.write_character('>');
    return;
  }
  KOB_UNREACHABLE();
}

void kv_pair::print(writer& w) const {
  m_key.print(w);
  w.write_character('=');
  m_value.print(w);
}

// The leading blank belongs to the list, so a statement without attributes ends right after its
// own text, with no trailing blank or empty brackets.
void attr_list::print(writer& w) const {
  if (m_kvs.empty())
    return;
  w.write_string(" [");
  for (size_t i = 0; i < m_kvs.size(); i++) {
    if (i > 0)
      w.write_string("; ");
    m_kvs[i].print(w);
  }
  w.write_string("]");
}

// ---- statements ----

void stmt_list::print(writer& w) const {
  for (const auto& s : m_stmts) {
    w.indent();
    s->print(w);
    w.write_string(";");
    w.write_newline();
  }
}

// Written as a bare key=value statement, which in dot sets an attribute of the enclosing graph or
// subgraph, such as a cluster's label.
void stmt_list::add_attr(id key, id value) {
  add_stmt(std::make_unique<kv_stmt>(kv_pair(std::move(key), std::move(value))));
}

void stmt_list::add_edge(node_id a, node_id b) {
  add_stmt(std::make_unique<edge_stmt>(std::move(a), std::move(b)));
}

void graph::print(writer& w) const {
  w.indent();
  w.write_string("digraph ");
  // The id is optional; without one the text starts "digraph {".
  if (m_id) {
    m_id->print(w);
    w.write_character(' ');
  }
  w.write_string("{");
  w.write_newline();
  w.push_indent();
  m_stmt_list.print(w);
  w.pop_indent();
  w.indent();
  w.write_string("}");
  w.write_newline();
}

void node_stmt::print(writer& w) const {
  m_id.print(w);
  m_attrs.print(w);
}

void attr_stmt::print(writer& w) const {
  switch (m_kind) {
  case kind::graph:
    w.write_string("graph");
    break;
  case kind::node:
    w.write_string("node");
    break;
  case kind::edge:
    w.write_string("edge");
    break;
  default:
    KOB_UNREACHABLE();
  }
  m_attrs.print(w);
}

void kv_stmt::print(writer& w) const {
  m_kv.print(w);
}

void edge_stmt::print(writer& w) const {
  for (size_t i = 0; i < m_node_ids.size(); i++) {
    if (i > 0)
      w.write_string(" -> ");
    m_node_ids[i].print(w);
  }
  m_attrs.print(w);
}

void subgraph::print(writer& w) const {
  // The statement list has already written an indent, so this newline leaves a line of blanks
  // above the subgraph, and the indent is written afresh. The closing brace gets no newline
  // because the list adds ";" and ends the line.
  w.write_newline();
  w.indent();
  w.write_string("subgraph ");
  m_id.print(w);
  w.write_string(" {");
  w.write_newline();
  w.push_indent();
  m_stmt_list.print(w);
  w.pop_indent();
  w.write_newline();
  w.indent();
  w.write_string("}");
}

std::unique_ptr<subgraph> make_subgraph(id id_) {
  return std::make_unique<subgraph>(std::move(id_));
}

// ---- ports and node ids ----

namespace {

// Indexed by the numeric value of compass_pt for both parsing and printing, so the order must
// match the enum.
const char* const compass_pt_names[] = {"n", "ne", "e", "se", "s", "sw", "w", "nw", "c"};

} // namespace

// On failure *out is left untouched.
bool parse_compass_pt(const char* str, compass_pt* out) {
  for (int i = 0; i < 9; i++)
    if (std::strcmp(str, compass_pt_names[i]) == 0) {
      *out = static_cast<compass_pt>(i);
      return true;
    }
  return false;
}

// Copies what the pointers refer to, so two ports never share an id; absent parts stay null.
port::port(const port& other)
    : m_id(other.m_id ? std::make_unique<id>(*other.m_id) : nullptr),
      m_compass_pt(other.m_compass_pt ? std::make_unique<compass_pt>(*other.m_compass_pt)
                                      : nullptr) {}

port& port::operator=(const port& other) {
  if (this != &other) {
    m_id = other.m_id ? std::make_unique<id>(*other.m_id) : nullptr;
    m_compass_pt = other.m_compass_pt ? std::make_unique<compass_pt>(*other.m_compass_pt) : nullptr;
  }
  return *this;
}

// Each part brings its own colon: an id p with east gives ":p:e", east alone ":e", and an empty
// port nothing.
void port::print(writer& w) const {
  if (m_id) {
    w.write_character(':');
    m_id->print(w);
  }
  if (m_compass_pt) {
    // A negative value turns into a large unsigned one, so the single check below covers both ends
    // of the table.
    const auto index = static_cast<uint32_t>(*m_compass_pt);
    KOB_CHECK(index <= 8);
    w.write_character(':');
    w.write_string(compass_pt_names[index]);
  }
}

// Declaring this copy constructor suppresses the implicit move, so std::move on a node_id copies
// as well. One recorded port can therefore serve several edges, each with its own copy.
node_id::node_id(const node_id& other)
    : m_id(other.m_id), m_port(other.m_port ? std::make_unique<port>(*other.m_port) : nullptr) {}

node_id& node_id::operator=(const node_id& other) {
  if (this != &other) {
    m_id = other.m_id;
    m_port = other.m_port ? std::make_unique<port>(*other.m_port) : nullptr;
  }
  return *this;
}

void node_id::print(writer& w) const {
  m_id.print(w);
  if (m_port)
    m_port->print(w);
}

} // namespace dot
