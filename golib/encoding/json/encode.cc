// The JSON encoder: one pass over the described value, writing compact or indented text
// straight into the output (no intermediate tree).
#include "golib/encoding/json/json.h"

#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"
#include "golib/unicode/utf8/utf8.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace golib::json {

using reflect::Field;
using reflect::Kind;
using reflect::Type;

namespace {

constexpr char kHex[] = "0123456789abcdef";

// One class stands for two Go error types; the flag picks the name that TypeName reports.
class unsupported : public ErrorValue {
public:
  explicit unsupported(std::string msg, bool type) : msg_(std::move(msg)), type_(type) {}
  std::string Error() const override { return msg_; }
  std::string_view TypeName() const override {
    return type_ ? "*json.UnsupportedTypeError" : "*json.UnsupportedValueError";
  }
  std::string msg_;
  bool type_;
};

// Names the type whose marshal_json failed and exposes the cause through Unwraps, so it can still
// be found in the error chain.
class marshaler_error : public ErrorValue {
public:
  marshaler_error(std::string type, error err) : type_(std::move(type)), err_(std::move(err)) {}
  std::string Error() const override {
    return "json: error calling MarshalJSON for type " + type_ + ": " + err_.Error();
  }
  std::string_view TypeName() const override { return "*json.MarshalerError"; }
  std::vector<error> Unwraps() const override { return {err_}; }
  std::string type_;
  error err_;
};

// Always pads, to match the byte lists that decode_base64 reads: "fo" becomes "Zm8=". The value
// has at most 24 bits, so its top symbol needs no mask.
void append_base64(std::string& out, const uint8_t* p, size_t n) {
  static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    out += a[v & 63];
  }
  if (i < n) {
    uint32_t v = p[i] << 16;
    if (i + 1 < n)
      v |= p[i + 1] << 8;
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += i + 1 < n ? a[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// Decides what omitempty drops. A pointer counts as empty only when nil, so a pointer to 0 is
// written. Structs and times are never empty.
bool is_empty(const Type* t, const void* p) {
  switch (t->kind) {
  case Kind::Bool:
    return !t->Bool(p);
  case Kind::Int:
    return t->Int(p) == 0;
  case Kind::Uint:
    return t->Uint(p) == 0;
  case Kind::Float:
    return t->Float(p) == 0;
  case Kind::String:
  case Kind::Slice:
  case Kind::Map:
    return t->Len(p) == 0;
  case Kind::Pointer:
  case Kind::Error:
    return t->IsNil(p);
  default:
    return false;
  }
}

// Appends to the caller's string and borrows the prefix and indent views, which must outlive it.
// An error returns at once, leaving partial text and depth_ as they stand, so Marshal and
// MarshalIndent use a fresh encoder per call and drop the text on failure.
class encoder {
public:
  encoder(std::string& out, bool indent, std::string_view prefix, std::string_view ind)
      : out_(out), indent_(indent), prefix_(prefix), ind_(ind) {}

  error value(const Type* t, const void* p);

private:
  void newline() {
    out_ += '\n';
    out_ += prefix_;
    for (int i = 0; i < depth_; ++i)
      out_ += ind_;
  }
  // The first flag is shared with the calls for embedded records, so commas come out right across
  // all of them.
  error record(const Type* t, const void* p, bool& first);
  error custom(const Type* t, const void* p);
  error number(const Type* t, const void* p);

  std::string& out_;
  bool indent_;
  std::string_view prefix_, ind_;
  int depth_ = 0;
};

// Writes the shortest digits that read back to the same value at the field's width, in plain form
// from 1e-6 up to but not including 1e21 and with an exponent elsewhere. NaN and infinities have
// no JSON form and are errors.
error encoder::number(const Type* t, const void* p) {
  double f = t->Float(p);
  if (std::isnan(f) || std::isinf(f))
    return UnsupportedValue(strconv::FormatFloat(f, 'g', -1, t->bits));
  double a = std::fabs(f);
  char format = 'f';
  if (a != 0) {
    if (t->bits == 32) {
      // Compared as float because 1e-6f widened to double lies just below 1e-6 and would wrongly
      // switch to the exponent form.
      float a32 = static_cast<float>(a);
      if (a32 < 1e-6f || a32 >= 1e21f)
        format = 'e';
    } else if (a < 1e-6 || a >= 1e21) {
      format = 'e';
    }
  }
  // The output already holds earlier text; this mark keeps the exponent check below within the
  // number just written.
  size_t start = out_.size();
  strconv::AppendFloat(out_, f, format, -1, t->bits);
  if (format == 'e') {
    // A two-digit negative exponent loses its leading zero: 1e-07 is written 1e-7.
    size_t n = out_.size() - start;
    if (n >= 4 && out_[out_.size() - 4] == 'e' && out_[out_.size() - 3] == '-' &&
        out_[out_.size() - 2] == '0')
      out_.erase(out_.size() - 2, 1);
  }
  return nullptr;
}

// The text from marshal_json is checked before it is copied, since a bad fragment would spoil the
// whole document. It is then respaced to match the surrounding output.
error encoder::custom(const Type* t, const void* p) {
  auto [text, err] = t->marshal_json(p);
  if (err)
    return MakeError<marshaler_error>(t->name, err);
  if (!Valid(text))
    return MakeError<marshaler_error>(
        t->name, errors::New("json: invalid character in the output of MarshalJSON"));
  if (!indent_)
    return Compact(out_, text);
  std::string compact;
  Compact(compact, text);
  // Indent at the current depth: the prefix of continuation lines carries our indents.
  std::string pre(prefix_);
  // At depth 2 with a two-space indent, continuation lines start with the prefix and four spaces.
  // The first line gets none, because it follows its key or bracket directly.
  for (int i = 0; i < depth_; ++i)
    pre += ind_;
  return Indent(out_, compact, pre, ind_);
}

error encoder::record(const Type* t, const void* p, bool& first) {
  for (const Field& f : t->fields) {
    if (f.skip)
      continue;
    const void* fp = f.addr(const_cast<void*>(p));
    if (f.embedded) {
      const Type* ft = f.type;
      if (ft->kind == Kind::Pointer) {
        // A nil embedded pointer contributes no members at all, not even a null.
        fp = ft->Deref(fp);
        ft = ft->elem;
        if (!fp)
          continue;
      }
      // Its members are written straight into the enclosing object, without a key or braces. One
      // with marshal_json is written under its own name instead.
      if (ft->kind == Kind::Struct && !ft->marshal_json) {
        if (error err = record(ft, fp, first))
          return err;
        continue;
      }
    }
    // Tested before the comma and key are written, so a dropped field leaves no trace.
    if (f.omitempty && is_empty(f.type, fp))
      continue;
    if (!first)
      out_ += ',';
    first = false;
    if (indent_)
      newline();
    AppendString(out_, f.json);
    out_ += indent_ ? ": " : ":";
    if (error err = value(f.type, fp))
      return err;
  }
  return nullptr;
}

} // namespace

// Writes one value and recurses for what it contains. A nil list or map becomes null, while an
// empty one becomes [] or {}.
error encoder::value(const Type* t, const void* p) {
  switch (t->kind) {
  case Kind::Bool:
    out_ += t->Bool(p) ? "true" : "false";
    return nullptr;
  case Kind::Int:
    strconv::AppendInt(out_, t->Int(p), 10);
    return nullptr;
  case Kind::Uint:
    strconv::AppendUint(out_, t->Uint(p), 10);
    return nullptr;
  case Kind::Float:
    return number(t, p);
  case Kind::String:
    AppendString(out_, t->String(p));
    return nullptr;
  case Kind::Time: {
    const time::Time* tm = t->AsTime(p);
    int y = tm->Year();
    // RFC 3339 has room for exactly four year digits.
    if (y < 0 || y > 9999)
      return errors::New("Time.MarshalJSON: year outside of range [0,9999]");
    out_ += '"';
    tm->AppendFormat(out_, time::RFC3339Nano);
    out_ += '"';
    return nullptr;
  }
  case Kind::Error:
    // An error value has no exported fields to write.
    out_ += t->IsNil(p) ? "null" : "{}";
    return nullptr;
  case Kind::Pointer: {
    const void* target = t->Deref(p);
    if (!target) {
      out_ += "null";
      return nullptr;
    }
    return value(t->elem, target);
  }
  case Kind::Slice: {
    if (t->IsNil(p)) {
      out_ += "null";
      return nullptr;
    }
    size_t n = t->Len(p);
    if (t->bytes) {
      out_ += '"';
      // Index(p, 0) needs an element to point at. The bytes are read from there in one run, so the
      // list must store them contiguously.
      if (n)
        append_base64(out_, static_cast<const uint8_t*>(t->Index(p, 0)), n);
      out_ += '"';
      return nullptr;
    }
    if (n == 0) {
      out_ += "[]";
      return nullptr;
    }
    out_ += '[';
    ++depth_;
    for (size_t i = 0; i < n; ++i) {
      if (i)
        out_ += ',';
      if (indent_)
        newline();
      if (error err = value(t->elem, t->Index(p, i)))
        return err;
    }
    // Lowered before the line break so that the closing bracket lines up with the line that opened
    // it.
    --depth_;
    if (indent_)
      newline();
    out_ += ']';
    return nullptr;
  }
  case Kind::Map: {
    if (t->IsNil(p)) {
      out_ += "null";
      return nullptr;
    }
    // Members are written in the order in which MapKeys returns the keys.
    auto keys = t->MapKeys(p);
    if (keys.empty()) {
      out_ += "{}";
      return nullptr;
    }
    out_ += '{';
    ++depth_;
    bool first = true;
    for (std::string_view k : keys) {
      if (!first)
        out_ += ',';
      first = false;
      if (indent_)
        newline();
      AppendString(out_, k);
      out_ += indent_ ? ": " : ":";
      if (error err = value(t->elem, t->MapIndex(p, k)))
        return err;
    }
    --depth_;
    if (indent_)
      newline();
    out_ += '}';
    return nullptr;
  }
  case Kind::Struct: {
    if (t->marshal_json)
      return custom(t, p);
    out_ += '{';
    ++depth_;
    bool first = true;
    if (error err = record(t, p, first))
      return err;
    --depth_;
    // When no field was written the object stays "{}" on one line.
    if (!first && indent_)
      newline();
    out_ += '}';
    return nullptr;
  }
  case Kind::Opaque:
  case Kind::Invalid:
    return UnsupportedType(t->name);
  }
  return nullptr;
}

error UnsupportedType(std::string_view type) {
  return MakeError<unsupported>("json: unsupported type: " + std::string(type), true);
}

error UnsupportedValue(std::string_view text) {
  return MakeError<unsupported>("json: unsupported value: " + std::string(text), false);
}

// Copies runs of plain bytes in one go: start marks the first byte not yet copied, and flush must
// run before each escape is written. Besides what JSON demands, '<', '>' and '&' are escaped so
// the text can stand inside HTML.
void AppendString(std::string& out, std::string_view s) {
  out += '"';
  size_t start = 0;
  auto flush = [&](size_t i) { out.append(s.data() + start, i - start); };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') {
        ++i;
        continue;
      }
      flush(i);
      switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      start = ++i;
      continue;
    }
    auto d = utf8::DecodeRuneInString(s.substr(i));
    // Size 1 marks an invalid byte. A genuine U+FFFD in the input takes three bytes and is copied
    // as it is.
    if (d.r == utf8::RuneError && d.size == 1) {
      flush(i);
      out += "\\ufffd";
      start = ++i;
      continue;
    }
    // Valid in JSON strings, but historically line terminators in JavaScript source, hence the
    // escapes.
    if (d.r == 0x2028 || d.r == 0x2029) {
      flush(i);
      out += d.r == 0x2028 ? "\\u2028" : "\\u2029";
      i += d.size;
      start = i;
      continue;
    }
    i += d.size;
  }
  flush(s.size());
  out += '"';
}

bool Valid(std::string_view data) {
  return nlohmann::json::accept(data);
}

// Checks the whole text first, so on an error dst is unchanged. The result is appended while src
// is still being read, so src must not point into dst.
error Compact(std::string& dst, std::string_view src) {
  if (!Valid(src))
    return MakeError<SyntaxError>("invalid JSON", 0);
  bool in_string = false;
  for (size_t i = 0; i < src.size(); ++i) {
    char c = src[i];
    if (in_string) {
      dst += c;
      // The byte after a backslash is copied blindly so that \" does not end the string.
      if (c == '\\' && i + 1 < src.size())
        dst += src[++i];
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
      continue;
    if (c == '"')
      in_string = true;
    dst += c;
  }
  return nullptr;
}

// Compacts first, so the layout depends on the structure alone and not on the spacing of the
// input. With a two-space indent, [1,{}] becomes "[", "  1,", "  {}" and "]" on four lines.
error Indent(std::string& dst, std::string_view src, std::string_view prefix,
             std::string_view indent) {
  std::string compact;
  if (error err = Compact(compact, src))
    return err;
  int depth = 0;
  auto newline = [&] {
    dst += '\n';
    dst += prefix;
    for (int i = 0; i < depth; ++i)
      dst += indent;
  };
  bool in_string = false;
  for (size_t i = 0; i < compact.size(); ++i) {
    char c = compact[i];
    if (in_string) {
      dst += c;
      // The text is valid JSON, so a backslash in a string always has a character after it.
      if (c == '\\')
        dst += compact[++i];
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
    case '"':
      in_string = true;
      dst += c;
      break;
    case '{':
    case '[':
      dst += c;
      // An empty object or list is closed on the same line, and depth does not change.
      if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
        dst += compact[++i];
        break;
      }
      ++depth;
      newline();
      break;
    case ',':
      dst += c;
      newline();
      break;
    case ':':
      dst += ": ";
      break;
    case '}':
    case ']':
      --depth;
      newline();
      dst += c;
      break;
    default:
      dst += c;
    }
  }
  return nullptr;
}

// An invalid Value gives "null". On an error the partial text is dropped and an empty string
// returned.
Result<std::string> Marshal(const reflect::Value& v) {
  std::string out;
  if (!v.IsValid())
    return {"null", nullptr};
  encoder e(out, false, {}, {});
  if (error err = e.value(v.type(), v.ptr()))
    return {std::string(), err};
  return {std::move(out), nullptr};
}

// The prefix goes after each line break, so the first line does not carry it.
Result<std::string> MarshalIndent(const reflect::Value& v, std::string_view prefix,
                                  std::string_view indent) {
  std::string out;
  if (!v.IsValid())
    return {"null", nullptr};
  encoder e(out, true, prefix, indent);
  if (error err = e.value(v.type(), v.ptr()))
    return {std::string(), err};
  return {std::move(out), nullptr};
}

} // namespace golib::json
