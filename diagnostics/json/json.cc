// JSON values: ownership, key order, printing, JSON Pointers and the total order used by
// the SARIF writer to key maps by value.
#include "diagnostics/json/json.h"

#include "libpp/charset.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"
#include "libutil/containers/open_hash.h"
#include "libutil/memory.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace json {

// ---- property keys ----

char* property_key_copy_text(const char* key) {
  KOB_CHECK(key);
  return strdup_or_exit(key);
}

// A property_key calls this only while it owns its text, so string constants and moved-from keys
// never get here. The cast is needed because both sorts of text are held as const char*.
void property_key_free_text(const char* key) {
  std::free(const_cast<char*>(key));
}

// ---- token ----

token::~token() {
  release();
}

// Only a member name is owned; an index has nothing to free. m_parent is left as it is, so a
// setter must write it afterwards, as both do.
void token::release() {
  switch (m_kind) {
  case root:
  case index:
    break;
  case member:
    std::free(u.m_member);
    break;
  default:
    KOB_UNREACHABLE();
  }
  u.m_member = nullptr;
  m_kind = root;
}

void token::set_member(value* parent, const char* name) {
  // Copy first: name may be the text of the member name being replaced.
  char* copy = strdup_or_exit(name);
  release();
  m_parent = parent;
  u.m_member = copy;
  m_kind = member;
}

// The release has to come first: m_index shares its storage with m_member, and writing it earlier
// would overwrite the pointer that release must free.
void token::set_index(value* parent, uint64_t position) {
  release();
  m_parent = parent;
  u.m_index = position;
  m_kind = index;
}

// ---- printing helpers ----

void print_escaped_string(pretty_printer* pp, const char* bytes, size_t length) {
  pp_append_char(pp, '"');
  for (size_t i = 0; i < length; i++) {
    // Plain char may be signed: byte 0xC3 would then be negative, pass the c < 0x20 test below and
    // be printed as a control byte.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
    case '"':
      pp_append_string(pp, "\\\"");
      break;
    case '\\':
      pp_append_string(pp, "\\\\");
      break;
    case '\b':
      pp_append_string(pp, "\\b");
      break;
    case '\f':
      pp_append_string(pp, "\\f");
      break;
    case '\n':
      pp_append_string(pp, "\\n");
      break;
    case '\r':
      pp_append_string(pp, "\\r");
      break;
    case '\t':
      pp_append_string(pp, "\\t");
      break;
    default:
      // Every other control byte, NUL included, as a \u escape: written raw (or as "\0")
      // it would make the document invalid JSON, which SARIF readers refuse.
      if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        pp_append_string(pp, escape);
      } else if (c < 0x80) {
        pp_append_char(pp, c);
      } else {
        // Messages and file names may hold bytes in another encoding; JSON text is UTF-8,
        // so each byte that starts no valid character becomes U+FFFD.
        const auto* at = reinterpret_cast<const uint8_t*>(bytes + i);
        cppchar_t code_point;
        size_t n = valid_utf8_char_length(at, length - i, &code_point);
        if (n == 0) {
          pp_append_string(pp, "\xEF\xBF\xBD");
        } else {
          pp_append_bytes(pp, bytes + i, n);
          // The loop adds the last step itself: a three-byte character moves i by 2 here and by 1
          // there. A bad byte moves i by 1 only, so the byte after it gets its own check.
          i += n - 1;
        }
      }
      break;
    }
  }
  pp_append_char(pp, '"');
}

namespace {

// The separator before every member or element but the first.
void print_separator(pretty_printer* pp, bool formatted) {
  pp_append_string(pp, ",");
  // The new line starts at the printer's current indentation, which the containers raise before
  // their first element and restore after the last.
  if (formatted) {
    pp_append_newline(pp);
    pp_append_spaces(pp);
  } else {
    pp_append_char(pp, ' ');
  }
}

} // namespace

// ---- value ----

void value::dump(FILE* out, bool formatted) const {
  pretty_printer pp;
  pp.m_buffer->m_stream = out;
  print(&pp, formatted);
  pp_write_to_stream(&pp);
  std::fflush(out);
}

void value::dump() const {
  dump(stderr, true);
  std::fputc('\n', stderr);
}

// Collects the tokens from this value up to its root, then writes them in reverse. For
// /runs/0/results/2 the path holds five tokens and i runs from 3 down to 0; for a root it holds
// one and the loop body never runs.
void value::print_pointer(pretty_printer* pp) const {
  std::vector<const token*> path;
  for (const value* v = this; v; v = v->m_pointer_token.m_parent)
    path.push_back(&v->m_pointer_token);
  // path.back() is the root's token, which writes nothing.
  for (size_t i = path.size() - 1; i-- > 0;) {
    const token& t = *path[i];
    pp_append_char(pp, '/');
    switch (t.m_kind) {
    case token::member:
      // Each character is escaped once as it is read, so the tilde of an escape is not escaped
      // again: a/b~c becomes a~1b~0c.
      for (const char* p = t.u.m_member; *p; p++) {
        if (*p == '~')
          pp_append_string(pp, "~0");
        else if (*p == '/')
          pp_append_string(pp, "~1");
        else
          pp_append_char(pp, static_cast<unsigned char>(*p));
      }
      break;
    case token::index: {
      char* digits = pp->m_buffer->m_digit_buffer;
      std::snprintf(digits, sizeof pp->m_buffer->m_digit_buffer, "%" PRIu64, t.u.m_index);
      pp_append_string(pp, digits);
      break;
    }
    default:
      KOB_UNREACHABLE();
    }
  }
}

int value::compare(const value& a, const value& b) {
  const kind_code ka = a.kind();
  const kind_code kb = b.kind();
  // The codes are small, so the subtraction cannot overflow: null against a string gives 7 - 4 =
  // 3.
  if (ka != kb)
    return static_cast<int>(ka) - static_cast<int>(kb);
  switch (ka) {
  case JSON_OBJECT: {
    const object& oa = *a.as_object();
    const object& ob = *b.as_object();
    if (oa.get_num_keys() != ob.get_num_keys())
      return oa.get_num_keys() < ob.get_num_keys() ? -1 : 1;
    // The counts are equal here and keys are unique within an object, so once each key of a is
    // found in b the key sets are the same, and b needs no pass of its own.
    for (size_t i = 0; i < oa.get_num_keys(); i++) {
      const char* key = oa.get_key(i);
      const value* vb = ob.get(key);
      if (!vb)
        return 1;
      if (int r = compare(*oa.get(key), *vb))
        return r;
    }
    return 0;
  }
  case JSON_ARRAY: {
    const array& aa = *a.as_array();
    const array& ab = *b.as_array();
    // Length decides before content, so [2] sorts before [0, 0]. Equal sizes also keep ab[i] in
    // range.
    if (aa.size() == ab.size()) {
      for (size_t i = 0; i < aa.size(); i++)
        if (int r = compare(*aa[i], *ab[i]))
          return r;
      return 0;
    }
    return aa.size() < ab.size() ? -1 : 1;
  }
  case JSON_INTEGER: {
    const int64_t va = a.as_integer()->get();
    const int64_t vb = b.as_integer()->get();
    // Comparisons rather than a subtraction, which would overflow for INT64_MIN against INT64_MAX.
    return va < vb ? -1 : va > vb ? 1 : 0;
  }
  case JSON_FLOAT: {
    const double va = static_cast<const float_number&>(a).get();
    const double vb = static_cast<const float_number&>(b).get();
    // Bytes are compared, not numbers: a NaN equals a NaN with the same bits, while 0.0 and -0.0
    // differ.
    return std::memcmp(&va, &vb, sizeof va);
  }
  case JSON_STRING:
    return std::strcmp(a.as_string()->get_string(), b.as_string()->get_string());
  case JSON_TRUE:
  case JSON_FALSE:
  case JSON_NULL:
    return 0;
  }
  KOB_UNREACHABLE();
}

// ---- object ----

uint32_t object::hash_entry(const void* element) {
  // This must be the same hash that set and get pass in with a key, or lookups would search other
  // slots than the table uses for the entry.
  return open_hash_hash_string(static_cast<const entry*>(element)->key);
}

int object::entry_equals_key(const void* stored, const void* key) {
  return std::strcmp(static_cast<const entry*>(stored)->key, static_cast<const char*>(key)) == 0;
}

// The calls match the allocations in set: the entry and its key come from the malloc family, the
// value from new. m_keys points at the key text, so an entry must not go while its object is still
// in use.
void object::delete_entry(void* element) {
  entry* e = static_cast<entry*>(element);
  delete e->v;
  std::free(e->key);
  std::free(e);
}

object::object() : m_map(open_hash_create(13, hash_entry, entry_equals_key, delete_entry)) {}

object::~object() {
  open_hash_delete(m_map);
}

void object::print(pretty_printer* pp, bool formatted) const {
  pp_append_char(pp, '{');
  if (formatted)
    pp->indentation += 1;
  for (size_t i = 0; i < m_keys.size(); i++) {
    const char* key = m_keys[i];
    if (i > 0)
      print_separator(pp, formatted);
    print_escaped_string(pp, key, std::strlen(key));
    pp_append_string(pp, ": ");
    // The width of the printed key: two quotes, the colon and the space make 4. Under key "b" of a
    // top-level object, the later elements of an array start at column 1 + (1 + 4) + 1 = 7.
    const int32_t extra = static_cast<int32_t>(std::strlen(key) + 4);
    if (formatted)
      pp->indentation += extra;
    get(key)->print(pp, formatted);
    if (formatted)
      pp->indentation -= extra;
  }
  if (formatted)
    pp->indentation -= 1;
  pp_append_char(pp, '}');
}

std::unique_ptr<value> object::clone() const {
  auto result = std::make_unique<object>();
  // Walking m_keys rather than the table keeps the key order, and set gives each cloned child a
  // token that points at the new object.
  for (const char* key : m_keys)
    result->set(key, get(key)->clone());
  return result;
}

void object::set(const char* key, std::unique_ptr<value> v) {
  KOB_CHECK(key);
  KOB_CHECK(v);
  void** slot = open_hash_find_slot_with_hash(m_map, key, open_hash_hash_string(key), INSERT);
  KOB_CHECK(slot);
  value* raw = v.release();
  if (*slot) {
    // The entry and its key text stay, so the pointer in m_keys remains valid and the key keeps
    // its place; only the value is exchanged.
    entry* e = static_cast<entry*>(*slot);
    delete e->v;
    e->v = raw;
  } else {
    entry* e = static_cast<entry*>(malloc_or_exit(sizeof(entry)));
    e->key = strdup_or_exit(key);
    e->v = raw;
    *slot = e;
    // The entry's own copy is listed, as the caller's text may be temporary. The table holds
    // pointers to separately allocated entries, so its growth does not move this text.
    m_keys.push_back(e->key);
  }
  // Both branches need this: it replaces the token the value came with, so that print_pointer can
  // climb from the value to this object.
  raw->m_pointer_token.set_member(this, key);
}

void object::set_string(const char* key, const char* utf8_value) {
  set(key, std::make_unique<string>(utf8_value));
}

void object::set_integer(const char* key, int64_t v) {
  set(key, std::make_unique<integer_number>(v));
}

void object::set_float(const char* key, double v) {
  set(key, std::make_unique<float_number>(v));
}

void object::set_bool(const char* key, bool v) {
  set(key, std::make_unique<literal>(v));
}

void object::set_string(const string_property& key, const char* utf8_value) {
  set_string(key.get_key(), utf8_value);
}

void object::set_integer(const integer_property& key, int64_t v) {
  set_integer(key.get_key(), v);
}

void object::set_bool(const bool_property& key, bool v) {
  set_bool(key.get_key(), v);
}

value* object::get(const char* key) const {
  KOB_CHECK(key);
  const entry* e =
      static_cast<const entry*>(open_hash_find_with_hash(m_map, key, open_hash_hash_string(key)));
  return e ? e->v : nullptr;
}

// ---- array ----

void array::print(pretty_printer* pp, bool formatted) const {
  pp_append_char(pp, '[');
  if (formatted)
    pp->indentation += 1;
  for (size_t i = 0; i < m_elements.size(); i++) {
    if (i > 0)
      print_separator(pp, formatted);
    m_elements[i]->print(pp, formatted);
  }
  if (formatted)
    pp->indentation -= 1;
  pp_append_char(pp, ']');
}

std::unique_ptr<value> array::clone() const {
  auto result = std::make_unique<array>();
  for (const auto& element : m_elements)
    result->append(element->clone());
  return result;
}

void array::append(std::unique_ptr<value> v) {
  KOB_CHECK(v);
  // The size before the push is the index the value will get: 0 for the first element, 2 for the
  // third.
  v->m_pointer_token.set_index(this, m_elements.size());
  m_elements.push_back(std::move(v));
}

void array::append_string(const char* utf8_value) {
  KOB_CHECK(utf8_value);
  append(std::make_unique<string>(utf8_value));
}

// ---- numbers ----

void integer_number::print(pretty_printer* pp, bool) const {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, m_value);
  pp_append_string(pp, buffer);
}

std::unique_ptr<value> integer_number::clone() const {
  return std::make_unique<integer_number>(m_value);
}

void float_number::print(pretty_printer* pp, bool) const {
  // JSON has no spelling for infinities or NaN; null keeps the output valid JSON.
  if (!std::isfinite(m_value)) {
    pp_append_string(pp, "null");
    return;
  }
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%g", m_value);
  pp_append_string(pp, buffer);
}

std::unique_ptr<value> float_number::clone() const {
  return std::make_unique<float_number>(m_value);
}

// ---- string ----

string::string(const char* utf8) {
  KOB_CHECK(utf8);
  m_len = std::strlen(utf8);
  // One byte more than is copied gets allocated, for the NUL that ends the text returned by
  // get_string.
  m_utf8 = static_cast<char*>(memdup_or_exit(utf8, m_len, m_len + 1));
}

string::string(const char* utf8, size_t length) {
  KOB_CHECK(utf8);
  m_len = length;
  m_utf8 = static_cast<char*>(memdup_or_exit(utf8, length, length + 1));
}

string::~string() {
  std::free(m_utf8);
}

void string::print(pretty_printer* pp, bool) const {
  print_escaped_string(pp, m_utf8, m_len);
}

std::unique_ptr<value> string::clone() const {
  return std::make_unique<string>(m_utf8, m_len);
}

// ---- literal ----

void literal::print(pretty_printer* pp, bool) const {
  switch (m_kind) {
  case JSON_TRUE:
    pp_append_string(pp, "true");
    break;
  case JSON_FALSE:
    pp_append_string(pp, "false");
    break;
  case JSON_NULL:
    pp_append_string(pp, "null");
    break;
  default:
    // The constructor takes any kind code, so a literal made with JSON_STRING, for example, is
    // stopped only here.
    KOB_UNREACHABLE();
  }
}

std::unique_ptr<value> literal::clone() const {
  return std::make_unique<literal>(m_kind);
}

} // namespace json
