// The in-memory JSON model of the driver family: SARIF logs, graph property bags and the
// small JSON texts of the HTML report are trees of json::value. Containers own their
// children; every value knows its place in its parent so that it can print its JSON
// Pointer; every value prints itself to a pretty_printer, compact or indented. There is
// deliberately no reader: these programs only ever write JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class pretty_printer;
struct open_hash_table;

namespace json {

// Kind codes. They also order values of different kinds in value::compare, so their
// numbers are fixed.
enum kind_code : int32_t {
  JSON_OBJECT = 0,
  JSON_ARRAY = 1,
  JSON_INTEGER = 2,
  JSON_FLOAT = 3,
  JSON_STRING = 4,
  JSON_TRUE = 5,
  JSON_FALSE = 6,
  JSON_NULL = 7,
};

// A key of a typed property bag (the graphs of diagnostics keep their properties in a
// json::object): the key text and whether the key owns it. The kind parameter only tags
// which value type the key holds, so that accessors taking a key of the wrong kind do not
// compile. Keys made from string constants never free them; a key that owns its text (a
// heap copy) frees it when destroyed.
template <typename ValueKind> class property_key {
public:
  using kind = ValueKind;

  constexpr explicit property_key(const char* key) : m_key(key), m_owned(false) {}
  // Takes a heap copy of the text, freed with the key.
  static property_key make_owned(const char* key);

  property_key(property_key&& other) noexcept : m_key(other.m_key), m_owned(other.m_owned) {
    other.m_key = nullptr;
    other.m_owned = false;
  }
  property_key(const property_key&) = delete;
  property_key& operator=(const property_key&) = delete;
  ~property_key();

  const char* get_key() const { return m_key; }
  bool owns_key() const { return m_owned; }

private:
  property_key(const char* key, bool owned) : m_key(key), m_owned(owned) {}

  const char* m_key;
  bool m_owned;
};

// The value kinds of property keys.
struct string_kind {};
struct integer_kind {};
struct bool_kind {};
struct array_of_string_kind {};
struct any_value_kind {};

using string_property = property_key<string_kind>;
using integer_property = property_key<integer_kind>;
using bool_property = property_key<bool_kind>;
using array_of_string_property = property_key<array_of_string_kind>;
using json_property = property_key<any_value_kind>;

char* property_key_copy_text(const char* key);
void property_key_free_text(const char* key);

template <typename ValueKind>
property_key<ValueKind> property_key<ValueKind>::make_owned(const char* key) {
  return property_key(property_key_copy_text(key), true);
}

template <typename ValueKind> property_key<ValueKind>::~property_key() {
  if (m_owned)
    property_key_free_text(m_key);
}

class value;
class object;
class array;
class integer_number;
class string;

// A value's place in its parent: nothing (root), a member name or an array index.
class token {
public:
  enum token_kind : int32_t { root = 0, member = 1, index = 2 };

  token() = default;
  token(const token&) = delete;
  token& operator=(const token&) = delete;
  ~token();

  // Rewrites the token; the member name is copied.
  void set_member(value* parent, const char* name);
  void set_index(value* parent, uint64_t position);

  value* m_parent = nullptr;
  union {
    char* m_member;
    uint64_t m_index;
  } u = {nullptr};
  token_kind m_kind = root;

private:
  void release();
};

// Writes bytes as a JSON string literal: quote, escapes for '"', '\\', \b \f \n \r \t, a
// \u escape for every other control byte (NUL included), valid UTF-8 as it is and U+FFFD
// for each byte that starts no valid character, quote. The literal is always valid JSON.
void print_escaped_string(pretty_printer* pp, const char* bytes, size_t length);

class value {
public:
  value() = default;
  value(const value&) = delete;
  value& operator=(const value&) = delete;
  virtual ~value() = default;

  virtual kind_code kind() const = 0;
  virtual void print(pretty_printer* pp, bool formatted) const = 0;
  // A deep copy that is a new root.
  virtual std::unique_ptr<value> clone() const = 0;
  virtual object* as_object() { return nullptr; }
  virtual array* as_array() { return nullptr; }
  virtual integer_number* as_integer() { return nullptr; }
  virtual string* as_string() { return nullptr; }

  const object* as_object() const { return const_cast<value*>(this)->as_object(); }
  const array* as_array() const { return const_cast<value*>(this)->as_array(); }
  const integer_number* as_integer() const { return const_cast<value*>(this)->as_integer(); }
  const string* as_string() const { return const_cast<value*>(this)->as_string(); }

  // A total order: negative, zero or positive.
  static int compare(const value& a, const value& b);

  // Writes the value to the stream through a fresh printer without wrapping; no newline.
  void dump(FILE* out, bool formatted) const;
  // Formatted, on standard error, followed by a newline (a debugging aid).
  void dump() const;

  // The JSON Pointer of this value from its root ("" for a root).
  void print_pointer(pretty_printer* pp) const;

  const token& get_pointer_token() const { return m_pointer_token; }

private:
  friend class object;
  friend class array;
  token m_pointer_token;
};

class object : public value {
public:
  object();
  ~object() override;

  kind_code kind() const override { return JSON_OBJECT; }
  void print(pretty_printer* pp, bool formatted) const override;
  std::unique_ptr<value> clone() const override;
  object* as_object() override { return this; }

  // Stores v under key. An existing key keeps its place in the key order and its old value
  // is destroyed.
  void set(const char* key, std::unique_ptr<value> v);
  void set_string(const char* key, const char* utf8_value);
  void set_integer(const char* key, int64_t v);
  void set_float(const char* key, double v);
  void set_bool(const char* key, bool v);
  // The same under the text of a typed property key.
  void set_string(const string_property& key, const char* utf8_value);
  void set_integer(const integer_property& key, int64_t v);
  void set_bool(const bool_property& key, bool v);

  // The value stored under key, or null.
  value* get(const char* key) const;

  size_t get_num_keys() const { return m_keys.size(); }
  // Keys in order of first insertion.
  const char* get_key(size_t i) const { return m_keys[i]; }

private:
  struct entry {
    char* key; // owned; also the text the key order points at
    value* v;  // owned
  };
  static uint32_t hash_entry(const void* element);
  static int entry_equals_key(const void* stored, const void* key);
  static void delete_entry(void* element);

  open_hash_table* m_map;
  std::vector<const char*> m_keys;
};

class array : public value {
public:
  kind_code kind() const override { return JSON_ARRAY; }
  void print(pretty_printer* pp, bool formatted) const override;
  std::unique_ptr<value> clone() const override;
  array* as_array() override { return this; }

  void append(std::unique_ptr<value> v);
  void append_string(const char* utf8_value);

  size_t size() const { return m_elements.size(); }
  value* operator[](size_t i) const { return m_elements[i].get(); }

private:
  std::vector<std::unique_ptr<value>> m_elements;
};

class integer_number : public value {
public:
  explicit integer_number(int64_t v) : m_value(v) {}
  kind_code kind() const override { return JSON_INTEGER; }
  void print(pretty_printer* pp, bool formatted) const override;
  std::unique_ptr<value> clone() const override;
  integer_number* as_integer() override { return this; }
  int64_t get() const { return m_value; }

private:
  int64_t m_value;
};

class float_number : public value {
public:
  explicit float_number(double v) : m_value(v) {}
  kind_code kind() const override { return JSON_FLOAT; }
  void print(pretty_printer* pp, bool formatted) const override;
  std::unique_ptr<value> clone() const override;
  double get() const { return m_value; }

private:
  double m_value;
};

class string : public value {
public:
  // A copy of the NUL-terminated text.
  explicit string(const char* utf8);
  // A copy of exactly length bytes (which may include NULs), NUL-terminated.
  string(const char* utf8, size_t length);
  ~string() override;

  kind_code kind() const override { return JSON_STRING; }
  void print(pretty_printer* pp, bool formatted) const override;
  std::unique_ptr<value> clone() const override;
  string* as_string() override { return this; }

  const char* get_string() const { return m_utf8; }
  size_t get_length() const { return m_len; }

private:
  char* m_utf8;
  size_t m_len;
};

// true, false or null.
class literal : public value {
public:
  explicit literal(kind_code k) : m_kind(k) {}
  explicit literal(bool v) : m_kind(v ? JSON_TRUE : JSON_FALSE) {}
  kind_code kind() const override { return m_kind; }
  void print(pretty_printer* pp, bool formatted) const override;
  std::unique_ptr<value> clone() const override;

private:
  kind_code m_kind;
};

} // namespace json
