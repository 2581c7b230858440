// Go's fmt: printf-style formatting with Go's verbs, flags, widths and precisions, the
// Print/Println operand rules, and Errorf with %w. Arguments are taken by reference into a
// small array of tagged views (no allocation); the output is the only allocation.
//
// What an argument prints as:
//   bool; signed and unsigned integers (char is a byte, char32_t a rune); float and double;
//   strings (std::string, std::string_view, const char*); byte vectors and spans ([]byte);
//   golib::error (nil prints "<nil>"); std::vector<T> of any of these ("[a b]");
//   class types with `std::string Error() const`, `std::string String() const`,
//   `std::string GoString() const` (for %#v) or `void Format(fmt::State&, rune) const`;
//   pointers to such classes (null prints "<nil>"), other pointers as addresses.
// %T prints the Go type name: built-in types by their Go names, classes by a
// `static constexpr std::string_view GoType` member (for example "*constraint.AndExpr"),
// or by `std::string_view GoTypeName() const` where the type depends on the value (one C++
// type standing for several Go types behind an interface).
#pragma once

#include "golib/builtin.h"
#include "golib/errors/errors.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace golib::io {
class Writer;
}

// Records with a field description (a static `Describe(reflect::Record<T>&)`) print their
// fields; golib/reflect/reflect.h defines TypeOf and the printer.
namespace golib::reflect {
class Type;
template <typename T> const Type* TypeOf();
} // namespace golib::reflect

namespace golib::fmt {

// The formatting state handed to a type's Format method: flags, width, precision and the
// output buffer.
class State {
public:
  void Write(std::string_view s) { out_->append(s); }
  bool Flag(char c) const;
  // Width and precision, -1 when absent.
  int Width() const { return width_; }
  int Precision() const { return prec_; }

  std::string* out_;
  int width_ = -1, prec_ = -1;
  bool plus_ = false, minus_ = false, sharp_ = false, space_ = false, zero_ = false;
  // %+v (field names in records) and how deep inside a value the printer is: a pointer
  // to a record prints as "&{...}" only at the top.
  bool plus_v_ = false;
  int depth_ = 0;
};

struct Arg;
using custom_format = void (*)(const void* object, State& state, rune verb, bool sharp_v);

// One argument, by kind, viewing the caller's value.
struct Arg {
  enum class Kind : uint8_t { Nil, Bool, Int, Uint, Float, String, Bytes, Error, Custom, Pointer };
  Kind kind;
  uint8_t bits = 64;     // size of integers and floats
  std::string_view type; // Go type name
  union {
    bool b;
    int64_t i;
    uint64_t u;
    double f;
    const void* p;
  };
  size_t n = 0;                    // length of strings and bytes
  custom_format custom = nullptr;  // Custom values
  const ErrorValue* err = nullptr; // Error values
};

template <typename T> struct TypeName { static constexpr std::string_view value = "?"; };

namespace detail {

template <typename T>
concept HasGoType = requires {
  T::GoType;
};
template <typename T>
concept HasGoTypeName = requires(const T& t) {
  { t.GoTypeName() } -> std::convertible_to<std::string_view>;
};
template <typename T>
concept HasFormat = requires(const T& t, State& s, rune r) {
  t.Format(s, r);
};
template <typename T>
concept HasError = requires(const T& t) {
  { t.Error() } -> std::convertible_to<std::string>;
};
template <typename T>
concept HasString = requires(const T& t) {
  { t.String() } -> std::convertible_to<std::string>;
};
template <typename T>
concept HasGoString = requires(const T& t) {
  { t.GoString() } -> std::convertible_to<std::string>;
};

template <typename T> constexpr std::string_view go_type_name() {
  if constexpr (HasGoType<T>)
    return T::GoType;
  else
    return TypeName<T>::value;
}

void format_one(const Arg& arg, State& state, rune verb, bool sharp_v);

// Prints a class value through its methods, the way Go's method handling does.
void print_methods(std::string_view error_text, bool has_error, std::string_view string_text,
                   bool has_string, const std::string* go_string, State& state, rune verb,
                   bool sharp_v, std::string_view type);

template <typename T>
concept HasDescribe = requires {
  &T::Describe;
};

void format_record(const void* object, const reflect::Type* type, State& state, rune verb,
                   bool sharp_v);
void format_record_pointer(const void* object, const reflect::Type* type, State& state, rune verb,
                           bool sharp_v);

template <typename T>
concept HasUnderlying = requires(const T& t) {
  { t.Underlying() } -> std::convertible_to<int64_t>;
};

template <typename T> Arg make_arg(const T& value);

template <typename T> void format_class(const void* object, State& state, rune verb, bool sharp_v) {
  const T& value = *static_cast<const T*>(object);
  if constexpr (HasUnderlying<T>) {
    // Methods answer only the verbs that print text; the others format the value itself.
    if (sharp_v || !(verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q')) {
      Arg a = make_arg(value.Underlying());
      format_one(a, state, verb, sharp_v);
      return;
    }
  }
  if constexpr (HasFormat<T>) {
    if (!(sharp_v && HasGoString<T>)) {
      value.Format(state, verb);
      return;
    }
  }
  if constexpr (HasDescribe<T> && !HasError<T> && !HasString<T>) {
    if (!(sharp_v && HasGoString<T>)) {
      format_record(object, reflect::TypeOf<T>(), state, verb, sharp_v);
      return;
    }
  }
  std::string go_string;
  if constexpr (HasGoString<T>)
    if (sharp_v)
      go_string = value.GoString();
  std::string error_text, string_text;
  if (!sharp_v && (verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q')) {
    if constexpr (HasError<T>)
      error_text = value.Error();
    else if constexpr (HasString<T>)
      string_text = value.String();
  }
  print_methods(error_text, HasError<T>, string_text, HasString<T>,
                HasGoString<T> && sharp_v ? &go_string : nullptr, state, verb, sharp_v,
                go_type_name<T>());
}

template <typename T>
void format_class_pointer(const void* object, State& state, rune verb, bool sharp_v) {
  if constexpr (HasDescribe<T> && !HasError<T> && !HasString<T> && !HasFormat<T>) {
    if (!(sharp_v && HasGoString<T>)) {
      format_record_pointer(object, reflect::TypeOf<T>(), state, verb, sharp_v);
      return;
    }
  }
  format_class<T>(object, state, verb, sharp_v);
}

void format_list_open(State& state, bool sharp_v, std::string_view type);
void format_list_separator(State& state, bool sharp_v);
void format_list_close(State& state, bool sharp_v);

template <typename E> void format_vector(const void* object, State& state, rune verb, bool sharp_v);

template <typename T> constexpr std::string_view vector_type_name();

} // namespace detail

template <> struct TypeName<bool> { static constexpr std::string_view value = "bool"; };
template <> struct TypeName<int> { static constexpr std::string_view value = "int"; };
template <> struct TypeName<long> { static constexpr std::string_view value = "int64"; };
template <> struct TypeName<long long> { static constexpr std::string_view value = "int64"; };
template <> struct TypeName<short> { static constexpr std::string_view value = "int16"; };
template <> struct TypeName<signed char> { static constexpr std::string_view value = "int8"; };
template <> struct TypeName<unsigned> { static constexpr std::string_view value = "uint"; };
template <> struct TypeName<unsigned long> { static constexpr std::string_view value = "uint64"; };
template <> struct TypeName<unsigned long long> {
  static constexpr std::string_view value = "uint64";
};
template <> struct TypeName<unsigned short> { static constexpr std::string_view value = "uint16"; };
template <> struct TypeName<unsigned char> { static constexpr std::string_view value = "uint8"; };
template <> struct TypeName<char> { static constexpr std::string_view value = "uint8"; };
template <> struct TypeName<char32_t> { static constexpr std::string_view value = "int32"; };
template <> struct TypeName<double> { static constexpr std::string_view value = "float64"; };
template <> struct TypeName<float> { static constexpr std::string_view value = "float32"; };
template <> struct TypeName<std::string> { static constexpr std::string_view value = "string"; };
template <> struct TypeName<std::string_view> {
  static constexpr std::string_view value = "string";
};
template <> struct TypeName<error> { static constexpr std::string_view value = "error"; };

namespace detail {

// "[]" and the element's name, kept in a static buffer per element type.
template <typename T> struct vector_name {
  static constexpr std::string_view elem = go_type_name<T>();
  static constexpr std::array<char, elem.size() + 2> text = [] {
    std::array<char, elem.size() + 2> a{};
    a[0] = '[';
    a[1] = ']';
    for (size_t i = 0; i < elem.size(); ++i)
      a[i + 2] = elem[i];
    return a;
  }();
};

template <typename T> constexpr std::string_view vector_type_name() {
  return std::string_view(vector_name<T>::text.data(), vector_name<T>::text.size());
}

template <typename T> struct is_vector : std::false_type {};
template <typename E, typename A> struct is_vector<std::vector<E, A>> : std::true_type {};

// Owning pointers print as the pointers they hold: an error behind one prints its text.
template <typename T> struct is_smart_pointer : std::false_type {};
template <typename E> struct is_smart_pointer<std::shared_ptr<E>> : std::true_type {};
template <typename E, typename D>
struct is_smart_pointer<std::unique_ptr<E, D>> : std::true_type {};

template <typename T> Arg make_arg(const T& value) {
  using U = std::remove_cvref_t<T>;
  Arg a{};
  if constexpr (std::is_same_v<U, bool>) {
    a.kind = Arg::Kind::Bool;
    a.b = value;
    a.type = "bool";
  } else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, unsigned char>) {
    a.kind = Arg::Kind::Uint;
    a.u = static_cast<unsigned char>(value);
    a.bits = 8;
    a.type = "uint8";
  } else if constexpr (std::is_same_v<U, char32_t>) {
    a.kind = Arg::Kind::Int;
    a.i = static_cast<int32_t>(value);
    a.bits = 32;
    a.type = "int32";
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    a.kind = Arg::Kind::Int;
    a.i = value;
    a.bits = sizeof(U) * 8;
    a.type = TypeName<U>::value;
  } else if constexpr (std::is_integral_v<U>) {
    a.kind = Arg::Kind::Uint;
    a.u = value;
    a.bits = sizeof(U) * 8;
    a.type = TypeName<U>::value;
  } else if constexpr (std::is_floating_point_v<U>) {
    a.kind = Arg::Kind::Float;
    a.f = static_cast<double>(value);
    a.bits = sizeof(U) == 4 ? 32 : 64;
    a.type = sizeof(U) == 4 ? "float32" : "float64";
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
    a.kind = Arg::Kind::String;
    a.p = value.data();
    a.n = value.size();
    a.type = "string";
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    a.kind = Arg::Kind::String;
    a.p = value ? value : "";
    a.n = value ? std::char_traits<char>::length(value) : 0;
    a.type = "string";
  } else if constexpr (std::is_array_v<U> &&
                       std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
    a.kind = Arg::Kind::String;
    a.p = value;
    a.n = std::char_traits<char>::length(value);
    a.type = "string";
  } else if constexpr (std::is_same_v<U, std::vector<uint8_t>> ||
                       std::is_same_v<U, std::span<const uint8_t>> ||
                       std::is_same_v<U, std::span<uint8_t>>) {
    a.kind = Arg::Kind::Bytes;
    a.p = value.data();
    a.n = value.size();
    a.type = "[]uint8";
  } else if constexpr (std::is_same_v<U, error>) {
    if (!value) {
      a.kind = Arg::Kind::Nil;
      a.type = "<nil>";
    } else {
      a.kind = Arg::Kind::Error;
      a.p = &value;
      a.err = value.get();
      a.type = value.get()->TypeName();
    }
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
    a.kind = Arg::Kind::Nil;
    a.type = "<nil>";
  } else if constexpr (is_vector<U>::value) {
    a.kind = Arg::Kind::Custom;
    a.p = &value;
    a.custom = &format_vector<typename U::value_type>;
    a.type = vector_type_name<typename U::value_type>();
  } else if constexpr (is_smart_pointer<U>::value) {
    return make_arg(value.get());
  } else if constexpr (std::is_pointer_v<U> && std::is_class_v<std::remove_pointer_t<U>>) {
    using C = std::remove_cv_t<std::remove_pointer_t<U>>;
    if (!value) {
      a.kind = Arg::Kind::Nil;
      a.type = go_type_name<C>();
      return a;
    }
    a.kind = Arg::Kind::Custom;
    a.p = value;
    a.custom = &format_class_pointer<C>;
    if constexpr (HasGoTypeName<C>)
      a.type = value->GoTypeName();
    else
      a.type = go_type_name<C>();
  } else if constexpr (std::is_pointer_v<U>) {
    a.kind = Arg::Kind::Pointer;
    a.u = reinterpret_cast<uintptr_t>(value);
    a.type = "unsafe.Pointer";
  } else if constexpr (std::is_enum_v<U>) {
    a.kind = Arg::Kind::Int;
    a.i = static_cast<int64_t>(value);
    a.type = go_type_name<U>();
  } else {
    static_assert(std::is_class_v<U>, "fmt: unsupported argument type");
    a.kind = Arg::Kind::Custom;
    a.p = &value;
    a.custom = &format_class<U>;
    if constexpr (HasGoTypeName<U>)
      a.type = value.GoTypeName();
    else
      a.type = go_type_name<U>();
  }
  return a;
}

template <typename E>
void format_vector(const void* object, State& state, rune verb, bool sharp_v) {
  const auto& v = *static_cast<const std::vector<E>*>(object);
  format_list_open(state, sharp_v, vector_type_name<E>());
  for (size_t i = 0; i < v.size(); ++i) {
    if (i)
      format_list_separator(state, sharp_v);
    Arg a = make_arg(v[i]);
    format_one(a, state, verb, sharp_v);
  }
  format_list_close(state, sharp_v);
}

// Formatting entries over an argument array.
void format(std::string& out, std::string_view format, std::span<const Arg> args);
void print(std::string& out, std::span<const Arg> args, bool line);
error errorf(std::string_view format, std::span<const Arg> args);
error write_to(io::Writer& w, const std::string& text);
error write_to_stdout(const std::string& text);

template <typename... A> std::array<Arg, sizeof...(A)> make_args(const A&... a) {
  return {make_arg(a)...};
}

} // namespace detail

template <typename... A> std::string Sprintf(std::string_view format, const A&... a) {
  std::string out;
  auto args = detail::make_args(a...);
  detail::format(out, format, args);
  return out;
}

// Appends to out (Go's fmt.Appendf).
template <typename... A> void Appendf(std::string& out, std::string_view format, const A&... a) {
  auto args = detail::make_args(a...);
  detail::format(out, format, args);
}

template <typename... A> std::string Sprint(const A&... a) {
  std::string out;
  auto args = detail::make_args(a...);
  detail::print(out, args, false);
  return out;
}

template <typename... A> std::string Sprintln(const A&... a) {
  std::string out;
  auto args = detail::make_args(a...);
  detail::print(out, args, true);
  return out;
}

// An error with the formatted text; each %w operand that is an error is wrapped.
template <typename... A> error Errorf(std::string_view format, const A&... a) {
  auto args = detail::make_args(a...);
  return detail::errorf(format, args);
}

// The writing forms give the write's error, nil on success.
template <typename... A> error Fprintf(io::Writer& w, std::string_view format, const A&... a) {
  return detail::write_to(w, Sprintf(format, a...));
}
template <typename... A> error Fprint(io::Writer& w, const A&... a) {
  return detail::write_to(w, Sprint(a...));
}
template <typename... A> error Fprintln(io::Writer& w, const A&... a) {
  return detail::write_to(w, Sprintln(a...));
}
template <typename... A> error Printf(std::string_view format, const A&... a) {
  return detail::write_to_stdout(Sprintf(format, a...));
}
template <typename... A> error Print(const A&... a) {
  return detail::write_to_stdout(Sprint(a...));
}
template <typename... A> error Println(const A&... a) {
  return detail::write_to_stdout(Sprintln(a...));
}

} // namespace golib::fmt
