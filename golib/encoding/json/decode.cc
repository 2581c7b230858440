// The JSON decoder: nlohmann-json parses, and its tree fills the described object. As in
// Go, a member that does not fit its field is skipped and the first such mismatch is the
// result once everything else is stored.
#include "golib/encoding/json/json.h"

#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace golib::json {

using nlohmann::json;
using reflect::Field;
using reflect::Kind;
using reflect::Type;

namespace {

// Deeper nesting is refused before parsing, as Go refuses it.
constexpr int kMaxDepth = 10000;

// Names the JSON value for a mismatch message. Numbers carry their text, as in "number 300", since
// the value itself may be what does not fit.
std::string describe(const json& j) {
  switch (j.type()) {
  case json::value_t::object:
    return "object";
  case json::value_t::array:
    return "array";
  case json::value_t::string:
    return "string";
  case json::value_t::boolean:
    return "bool";
  case json::value_t::number_integer:
  case json::value_t::number_unsigned:
  case json::value_t::number_float:
    return "number " + j.dump();
  default:
    return "null";
  }
}

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// Collects six bits per symbol and emits a byte once eight are waiting; bits counts those not yet
// emitted. For "Zm8=" the count goes 6, 12 (emit 'f', 4 left), 10 (emit 'o', 2 left). Old bits
// shifted off the top of acc were already emitted. Bytes may have been appended even when it
// returns false, so callers pass a scratch vector.
bool decode_base64(std::string_view s, std::vector<uint8_t>& out) {
  uint32_t acc = 0;
  int bits = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] != '='; ++i) {
    int d = base64_digit(s[i]);
    if (d < 0)
      return false;
    acc = (acc << 6) | d;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  size_t pad = s.size() - i;
  // From the first '=' on, nothing but at most two '=' may follow, and the whole length must be a
  // multiple of four. An empty string passes.
  return pad <= 2 && s.find_first_not_of('=', i) == std::string_view::npos && (s.size() % 4 == 0);
}

// A record's fields with embedded records flattened, each with the path to its holder.
struct flat_field {
  const Field* field;
  std::vector<const Field*> path; // embedded fields leading to the holder
};

// Walks the fields in declaration order, replacing an embedded struct by its own fields. The path
// is shared during the walk and copied into each result, so every push needs its pop. An embedded
// struct with marshal_json is kept as one ordinary member.
void flatten(const Type* t, std::vector<const Field*>& path, std::vector<flat_field>& out) {
  for (const Field& f : t->fields) {
    if (f.skip)
      continue;
    const Type* ft = f.type->kind == Kind::Pointer ? f.type->elem : f.type;
    if (f.embedded && ft->kind == Kind::Struct && !ft->marshal_json) {
      path.push_back(&f);
      flatten(ft, path, out);
      path.pop_back();
      continue;
    }
    out.push_back({&f, path});
  }
}

// Fills storage from the parsed tree for one Unmarshal call. Mismatches do not stop it:
// first_error keeps the earliest one while the rest is still stored.
class decoder {
public:
  void value(const json& j, const Type* t, void* p, const Type* record, const Field* field);
  error first_error;

private:
  void mismatch(const json& j, const Type* t, const Type* record, const Field* field) {
    if (first_error)
      return;
    first_error = MakeError<UnmarshalTypeError>(describe(j), t->name, record ? record->name : "",
                                                field ? field->json : "", 0);
  }
};

// Recurses over the tree and the type together: t describes the storage at p. The record and field
// serve error messages alone and are passed down unchanged through pointers, lists and maps, so a
// bad element is reported under the field that holds the list.
void decoder::value(const json& j, const Type* t, void* p, const Type* record, const Field* field) {
  if (j.is_null()) {
    // null empties pointers, lists and maps and leaves everything else alone.
    if (t->kind == Kind::Pointer) {
      t->Reset(p, false);
    } else if (t->kind == Kind::Slice || t->kind == Kind::Map) {
      t->Reset(p, false);
    }
    return;
  }
  switch (t->kind) {
  case Kind::Pointer: {
    void* target = t->Alloc(p);
    if (!target) {
      mismatch(j, t, record, field);
      return;
    }
    value(j, t->elem, target, record, field);
    return;
  }
  case Kind::Bool:
    if (!j.is_boolean())
      return mismatch(j, t, record, field);
    t->SetBool(p, j.get<bool>());
    return;
  case Kind::Int:
  case Kind::Uint: {
    bool fits = false;
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      // An 8-bit Uint takes values below 256 and an 8-bit Int up to 127. Width 64 is tested apart
      // because shifting a 64-bit value by 64 is undefined.
      if (t->kind == Kind::Uint)
        fits = t->bits == 64 || u < (uint64_t(1) << t->bits);
      else
        fits = u <= (uint64_t(1) << (t->bits - 1)) - 1;
      if (fits) {
        if (t->kind == Kind::Uint)
          t->SetUint(p, u);
        else
          t->SetInt(p, static_cast<int64_t>(u));
      }
    } else if (j.is_number_integer() && t->kind == Kind::Int) {
      int64_t i = j.get<int64_t>();
      fits = t->bits == 64 ||
             (i >= -(int64_t(1) << (t->bits - 1)) && i < (int64_t(1) << (t->bits - 1)));
      if (fits)
        t->SetInt(p, i);
    }
    if (!fits)
      mismatch(j, t, record, field);
    return;
  }
  case Kind::Float:
    if (!j.is_number())
      return mismatch(j, t, record, field);
    t->SetFloat(p, j.get<double>());
    return;
  case Kind::String:
    if (!j.is_string())
      return mismatch(j, t, record, field);
    t->SetString(p, j.get<std::string>());
    return;
  case Kind::Time: {
    if (!j.is_string())
      return mismatch(j, t, record, field);
    auto [tm, err] = time::Parse(time::RFC3339, j.get_ref<const std::string&>());
    if (err) {
      // The parse error itself is kept, not a type mismatch, and the field stays as it was.
      if (!first_error)
        first_error = err;
      return;
    }
    *static_cast<time::Time*>(p) = tm;
    return;
  }
  case Kind::Slice: {
    // Decoded into a temporary first, so bad base64 leaves the old bytes in place. A JSON array of
    // numbers also fits a byte list, through the general path below.
    if (t->bytes && j.is_string()) {
      std::vector<uint8_t> bytes;
      if (!decode_base64(j.get_ref<const std::string&>(), bytes)) {
        if (!first_error)
          first_error = errors::New("illegal base64 data in JSON string");
        return;
      }
      t->Reset(p, true);
      for (uint8_t b : bytes)
        t->elem->SetUint(t->AppendNew(p), b);
      return;
    }
    if (!j.is_array())
      return mismatch(j, t, record, field);
    t->Reset(p, true);
    // The slot is appended before its element is decoded, so an element that does not fit still
    // holds its position: [1,"x",3] gives three elements.
    for (const json& e : j)
      value(e, t->elem, t->AppendNew(p), record, field);
    return;
  }
  case Kind::Map:
    if (!j.is_object())
      return mismatch(j, t, record, field);
    t->Reset(p, true);
    for (auto it = j.begin(); it != j.end(); ++it)
      value(it.value(), t->elem, t->MapSlot(p, it.key()), record, field);
    return;
  case Kind::Struct: {
    if (!j.is_object())
      return mismatch(j, t, record, field);
    std::vector<flat_field> fields;
    std::vector<const Field*> path;
    flatten(t, path, fields);
    // The parsed object keeps its members sorted by key, so when several do not fit, the reported
    // one is the first in key order, not in text order.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const flat_field* found = nullptr;
      // An exact name wins over a case-insensitive one wherever it is declared: with fields "id"
      // and "ID", the key "ID" finds the second, while "Id" falls back to the first.
      for (const flat_field& f : fields)
        if (f.field->json == key) {
          found = &f;
          break;
        }
      if (!found)
        for (const flat_field& f : fields)
          if (strings::EqualFold(f.field->json, key)) {
            found = &f;
            break;
          }
      if (!found)
        continue; // unknown members are ignored
      // Follows the embedded fields down to the record that really holds the member. Embedded
      // pointers are allocated on the way, so one whose members do not appear in the input is not
      // touched.
      void* holder = p;
      for (const Field* e : found->path) {
        holder = e->addr(holder);
        if (e->type->kind == Kind::Pointer)
          holder = e->type->Alloc(holder);
        if (!holder)
          break;
      }
      if (holder)
        value(it.value(), found->field->type, found->field->addr(holder), t, found->field);
    }
    return;
  }
  case Kind::Error:
  case Kind::Opaque:
  case Kind::Invalid:
    return mismatch(j, t, record, field);
  }
}

// Finds the offset past which nesting gets too deep, or -1.
int64_t too_deep(std::string_view data) {
  // Scans the raw text before it is parsed, which also bounds the recursion of decoder::value.
  // Brackets inside strings do not count, and an escaped character is stepped over so that \" does
  // not end the string. Unbalanced text is left for the parser to report.
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxDepth)
        return static_cast<int64_t>(i + 1);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return -1;
}

} // namespace

std::string SyntaxError::Error() const {
  return msg_ + " at offset " + std::to_string(Offset);
}

// Both names are empty when the top-level value itself does not fit, which selects the shorter
// message.
std::string UnmarshalTypeError::Error() const {
  if (!Struct.empty() && !Field.empty())
    return "json: cannot unmarshal " + Value + " into Go struct field " + Struct + "." + Field +
           " of type " + Type;
  return "json: cannot unmarshal " + Value + " into Go value of type " + Type;
}

// The whole text is parsed before anything is stored, so a syntax error leaves the object
// unchanged. After a type mismatch the members that fit have been stored.
error Unmarshal(std::string_view data, void* object, const reflect::Type* type) {
  if (int64_t at = too_deep(data); at >= 0)
    return MakeError<SyntaxError>("exceeded max depth", at);
  json tree;
  try {
    tree = json::parse(data.begin(), data.end());
  } catch (const json::parse_error& e) {
    // e.byte counts from 1 and names the character that was wrong; past the end it is
    // one beyond the input.
    auto offset = static_cast<int64_t>(e.byte);
    if (offset > static_cast<int64_t>(data.size()) ||
        data.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      return MakeError<SyntaxError>("unexpected end of JSON input",
                                    static_cast<int64_t>(data.size()));
    }
    std::string msg = "invalid character ";
    // The test above has returned for blank input and for offsets past the end, so this index lies
    // within data.
    size_t at = offset > 0 ? static_cast<size_t>(offset - 1) : 0;
    unsigned char c = static_cast<unsigned char>(data[at]);
    if (c >= 0x20 && c < 0x7f)
      msg += "'" + std::string(1, static_cast<char>(c)) + "'";
    else
      msg += "byte 0x" + strconv::FormatInt(c, 16);
    return MakeError<SyntaxError>(msg, offset);
  } catch (const json::exception&) {
    // The reader refuses numbers beyond a double's range.
    return errors::New("json: cannot unmarshal number out of range");
  }
  decoder d;
  d.value(tree, type, object, nullptr, nullptr);
  return d.first_error;
}

} // namespace golib::json
