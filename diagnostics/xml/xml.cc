// Writing XML trees as text, and the element stack of xml::printer.
#include "diagnostics/xml/xml.h"

#include "libpp/charset.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace xml {

// Text from outside (messages, file names, source lines) may hold characters that XML 1.0
// forbids or bytes that are not UTF-8; either would stop a reader at that point. They are
// written as the visible escapes that the text sink uses, "<U+0001>" for a character and
// "<80>" for a stray byte.
void write_escaped_text(pretty_printer* pp, const char* text) {
  // The text must be non-null and ends at its first NUL byte, since its length comes from strlen.
  KOB_CHECK(text);
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t left = std::strlen(text);
  // The longest escape, such as "&lt;U+FFFE&gt;", takes 14 characters and a terminator, so 24
  // bytes are enough.
  char escape[24];
  while (left > 0) {
    uint8_t c = *p;
    size_t n = 1;
    switch (c) {
    case '"':
      pp_append_string(pp, "&quot;");
      break;
    case '&':
      pp_append_string(pp, "&amp;");
      break;
    case '\'':
      pp_append_string(pp, "&apos;");
      break;
    case '<':
      pp_append_string(pp, "&lt;");
      break;
    case '>':
      pp_append_string(pp, "&gt;");
      break;
    case '\t':
    case '\n':
    case '\r':
      pp_append_char(pp, c);
      break;
    default:
      // Tab, newline and carriage return were handled above, so only control characters that XML
      // 1.0 forbids get here. Byte 0x01 becomes "&lt;U+0001&gt;", which an XML reader shows as
      // <U+0001>.
      if (c < 0x20) {
        std::snprintf(escape, sizeof escape, "&lt;U+%04X&gt;", c);
        pp_append_string(pp, escape);
      } else if (c < 0x80) {
        pp_append_char(pp, c);
      } else {
        cppchar_t code_point;
        // Passing the bytes left lets a sequence cut off at the end of the text be recognised as
        // invalid. A result of 0 means that no valid character starts here.
        n = valid_utf8_char_length(p, left, &code_point);
        if (n == 0) {
          // Skipping exactly one byte keeps the loop moving and lets decoding resume at the next
          // byte: E2 41 gives an escaped <e2> followed by a plain A.
          n = 1;
          std::snprintf(escape, sizeof escape, "&lt;%02x&gt;", c);
          // These two code points are well-formed UTF-8 but outside the XML 1.0 character range.
          // Here n keeps the full sequence length, so one escape replaces the whole character.
          pp_append_string(pp, escape);
        } else if (code_point == 0xFFFE || code_point == 0xFFFF) {
          std::snprintf(escape, sizeof escape, "&lt;U+%04X&gt;", code_point);
          pp_append_string(pp, escape);
        } else {
          pp_append_bytes(pp, reinterpret_cast<const char*>(p), n);
        }
      }
      break;
    }
    p += n;
    left -= n;
  }
}

namespace {

void write_indent(pretty_printer* pp, int depth, bool indent) {
  if (indent)
    for (int i = 0; i < depth; i++)
      pp_append_string(pp, "  ");
}

} // namespace

// ---- node ----

void node::dump(FILE* out) const {
  pretty_printer pp;
  pp.m_buffer->m_stream = out;
  write_as_xml(&pp, 0, true);
  pp_write_to_stream(&pp);
  std::fflush(out);
}

// Takes ownership. Null is refused here because the writing and searching loops dereference each
// child without a test.
void node_with_children::add_child(std::unique_ptr<node> child) {
  KOB_CHECK(child);
  m_children.push_back(std::move(child));
}

void node_with_children::write_children(pretty_printer* pp, int depth, bool indent) const {
  for (const auto& child : m_children)
    child->write_as_xml(pp, depth, indent);
}

void document::write_as_xml(pretty_printer* pp, int depth, bool indent) const {
  pp_append_string(pp, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  pp_append_newline(pp);
  if (m_doctype)
    m_doctype->write_as_xml(pp, depth, indent);
  write_children(pp, depth, indent);
}

// Indented output puts blanks and a newline around the text, so an element whose whitespace
// matters must write its children with indent false.
void text::write_as_xml(pretty_printer* pp, int depth, bool indent) const {
  write_indent(pp, depth, indent);
  write_escaped_text(pp, m_str.c_str());
  if (indent)
    pp_append_newline(pp);
}

// Depth and indent are ignored and nothing is escaped, so the string must already be markup that
// fits at this place.
void raw::write_as_xml(pretty_printer* pp, int, bool) const {
  pp_append_string(pp, m_str.c_str());
}

void comment::write_as_xml(pretty_printer* pp, int depth, bool indent) const {
  write_indent(pp, depth, indent);
  pp_append_string(pp, "<!-- ");
  // A comment may not hold "--": a blank goes between two hyphens.
  std::string text;
  // Comparing with the last character written, not the last one read, also handles longer runs:
  // "a---b" becomes "a- - -b". A hyphen at the very end is kept apart from the closing "-->" by
  // the blank that starts that string.
  for (char c : m_str) {
    if (c == '-' && !text.empty() && text.back() == '-')
      text += ' ';
    text += c;
  }
  write_escaped_text(pp, text.c_str());
  pp_append_string(pp, " -->");
  if (indent)
    pp_append_newline(pp);
}

// ---- element ----

void element::write_as_xml(pretty_printer* pp, int depth, bool indent) const {
  write_indent(pp, depth, indent);
  pp_append_char(pp, '<');
  pp_append_string(pp, m_name.c_str());
  // The map sorts by name, so the separate list supplies the order of first setting. The lookup
  // with at() relies on set_attr adding each new name to both. Names are written unescaped; only
  // values are escaped.
  for (const std::string& name : m_key_insertion_order) {
    pp_append_char(pp, ' ');
    pp_append_string(pp, name.c_str());
    pp_append_string(pp, "=\"");
    write_escaped_text(pp, m_attributes.at(name).c_str());
    pp_append_char(pp, '"');
  }
  if (m_children.empty()) {
    pp_append_string(pp, "/>");
  } else {
    // The false value is handed down through write_children, so one whitespace-preserving element
    // turns off indentation for its whole subtree. The newline after its own end tag still follows
    // the indent it was given.
    const bool indent_children = indent && !m_preserve_whitespace;
    pp_append_char(pp, '>');
    if (indent_children)
      pp_append_newline(pp);
    write_children(pp, depth + 1, indent_children);
    write_indent(pp, depth, indent_children);
    pp_append_string(pp, "</");
    pp_append_string(pp, m_name.c_str());
    pp_append_char(pp, '>');
  }
  if (indent)
    pp_append_newline(pp);
}

// Adding "a" and then "b" yields one node "ab"; as two nodes, indented output would split them
// over two lines. Any other node in between starts a new text node.
void element::add_text(const std::string& str) {
  if (!m_children.empty())
    if (text* last = m_children.back()->as_text()) {
      last->append(str);
      return;
    }
  add_child(std::make_unique<text>(str));
}

void element::add_text_from_pp(pretty_printer* pp) {
  add_text(pp_get_formatted_text(pp));
}

void element::add_comment(const std::string& str) {
  add_child(std::make_unique<comment>(str));
}

void element::set_attr(const char* name, std::string value) {
  // Setting class to "x", id to "y" and then class to "z" writes class="z" id="y": the second
  // class finds its entry, replaces the value and leaves the order list alone.
  auto [it, inserted] = m_attributes.try_emplace(name);
  if (inserted)
    m_key_insertion_order.push_back(name);
  it->second = std::move(value);
}

// The returned pointer refers to the string stored in the map, so it must not be kept past a later
// change of that attribute or the life of the element.
const char* element::get_attr(const char* name) const {
  auto it = m_attributes.find(name);
  return it == m_attributes.end() ? nullptr : it->second.c_str();
}

// Looks at direct children only and returns the first match in document order.
element* element::find_child_element(const std::string& name) const {
  for (const auto& child : m_children)
    if (element* e = child->as_element())
      if (e->m_name == name)
        return e;
  return nullptr;
}

// ---- printer ----

printer::printer(element& insertion_point, bool check_tags) : m_check_tags(check_tags) {
  // The stack holds plain pointers and owns nothing, so the insertion point must outlive the
  // printer. It also counts as one open tag from the start.
  m_open_tags.push_back(&insertion_point);
}

void printer::push_tag(std::string name, bool preserve_whitespace) {
  push_element(std::make_unique<element>(std::move(name), preserve_whitespace));
}

void printer::push_tag_with_class(std::string name, std::string class_, bool preserve_whitespace) {
  auto new_element = std::make_unique<element>(std::move(name), preserve_whitespace);
  new_element->set_attr("class", std::move(class_));
  push_element(std::move(new_element));
}

void printer::push_element(std::unique_ptr<element> new_element) {
  KOB_CHECK(new_element);
  element* current = get_insertion_point();
  // The pointer is taken before ownership moves to the parent. It stays valid when the parent's
  // child list grows, because only the owning pointers are relocated, not the element.
  element* raw_element = new_element.get();
  current->add_child(std::move(new_element));
  m_open_tags.push_back(raw_element);
}

// Closing a tag only shortens the stack; the element stays in the tree. Without tag checking the
// expected name is ignored. The bottom entry can be popped too, after which get_insertion_point
// fails its check.
void printer::pop_tag(const char* expected_name) {
  KOB_CHECK(!m_open_tags.empty());
  if (m_check_tags)
    KOB_CHECK(expected_name && m_open_tags.back()->get_name() == expected_name);
  m_open_tags.pop_back();
}

void printer::set_attr(const char* name, std::string value) {
  get_insertion_point()->set_attr(name, std::move(value));
}

void printer::add_text(const std::string& str) {
  get_insertion_point()->add_text(str);
}

void printer::add_text_from_pp(pretty_printer* pp) {
  get_insertion_point()->add_text_from_pp(pp);
}

void printer::add_raw(std::string str) {
  get_insertion_point()->add_child(std::make_unique<raw>(std::move(str)));
}

void printer::append(std::unique_ptr<node> new_node) {
  KOB_CHECK(new_node);
  get_insertion_point()->add_child(std::move(new_node));
}

element* printer::get_insertion_point() const {
  KOB_CHECK(!m_open_tags.empty());
  return m_open_tags.back();
}

void printer::dump() const {
  // The stack is printed first and an empty one is tolerated, so this also works once everything
  // has been popped.
  std::fprintf(stderr, "open tags: %i:", static_cast<int>(m_open_tags.size()));
  for (const element* e : m_open_tags)
    std::fprintf(stderr, " <%s>", e->get_name().c_str());
  std::fprintf(stderr, "\nxml:\n");
  if (m_open_tags.empty())
    return;
  pretty_printer pp;
  pp.m_buffer->m_stream = stderr;
  // Writing from the bottom of the stack shows the whole tree built so far, including elements
  // already closed.
  m_open_tags.front()->write_as_xml(&pp, 1, true);
  pp_write_to_stream(&pp);
  std::fflush(stderr);
}

} // namespace xml
