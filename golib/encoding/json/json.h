// Go's encoding/json over record descriptions (golib/reflect): the encoder writes fields in
// declaration order, map keys sorted, Go's omitempty rules, HTML-safe strings, times in
// RFC 3339 with nanoseconds and floats in the shortest form; records with their own
// MarshalJSON are re-indented into the surrounding output. The decoder reads with
// nlohmann-json and fills described records, matching member names without regard to case
// and ignoring unknown members.
#pragma once

#include "golib/errors/errors.h"
#include "golib/reflect/reflect.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace golib::json {

// A malformed input; Offset counts the bytes read when the fault was found.
class SyntaxError : public ErrorValue {
public:
  SyntaxError(std::string msg, int64_t offset) : msg_(std::move(msg)), Offset(offset) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*json.SyntaxError"; }

  std::string msg_;
  int64_t Offset;
};

// A JSON value that does not fit the Go value it is decoded into.
class UnmarshalTypeError : public ErrorValue {
public:
  UnmarshalTypeError(std::string value, std::string type, std::string record, std::string field,
                     int64_t offset)
      : Value(std::move(value)), Type(std::move(type)), Struct(std::move(record)),
        Field(std::move(field)), Offset(offset) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*json.UnmarshalTypeError"; }

  std::string Value; // "string", "number 1.5", "object", ...
  std::string Type;
  std::string Struct, Field;
  int64_t Offset;
};

// A type the encoder cannot write ("json: unsupported type: T") or a value it refuses
// ("json: unsupported value: NaN").
error UnsupportedType(std::string_view type);
error UnsupportedValue(std::string_view text);

// The encoder.
Result<std::string> Marshal(const reflect::Value& v);
Result<std::string> MarshalIndent(const reflect::Value& v, std::string_view prefix,
                                  std::string_view indent);
template <typename T> Result<std::string> Marshal(const T& v) {
  return Marshal(reflect::Value::Ref(v));
}
template <typename T>
Result<std::string> MarshalIndent(const T& v, std::string_view prefix, std::string_view indent) {
  return MarshalIndent(reflect::Value::Ref(v), prefix, indent);
}

// Appends src re-indented (each element on its own line, after prefix and one indent per
// level; "{}" and "[]" stay as they are), or compacted. src must be valid JSON.
error Indent(std::string& dst, std::string_view src, std::string_view prefix,
             std::string_view indent);
error Compact(std::string& dst, std::string_view src);
bool Valid(std::string_view data);

// Appends s as a JSON string, escaped as the encoder does.
void AppendString(std::string& out, std::string_view s);

// The decoder: fills the object of the given description from data.
error Unmarshal(std::string_view data, void* object, const reflect::Type* type);
template <typename T> error Unmarshal(std::string_view data, T* v) {
  return Unmarshal(data, v, reflect::TypeOf<T>());
}

} // namespace golib::json
