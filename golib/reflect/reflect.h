// Record descriptions: what Go finds by reflection, declared here once per record type.
// A record declares its fields in order (with Go-style JSON tags), its embedded records and
// the methods a template may call, in a static member:
//
//   struct ModuleVersion {
//     std::string Path, Version;
//     static constexpr std::string_view GoType = "module.Version";
//     static void Describe(golib::reflect::Record<ModuleVersion>& r) {
//       r.Field("Path", &ModuleVersion::Path);
//       r.Field("Version", &ModuleVersion::Version, ",omitempty");
//     }
//   };
//
// TypeOf<T>() gives the type-erased description of any C++ type the layer knows (numbers,
// strings, lists, maps with string keys, pointers, errors, times, described records); a
// Value is a described object, viewed or owned. fmt's %v, %+v and %#v, the JSON encoder
// and decoder and text templates all work over these descriptions.
//
// Go's nil: an empty std::vector or std::map is nil (JSON null); std::optional of a list or
// map tells an empty one (JSON [] or {}) from an absent one. Pointers are T*, unique_ptr
// and shared_ptr.
#pragma once

#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/time/time.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace golib::reflect {

enum class Kind : uint8_t {
  Invalid,
  Bool,
  Int,
  Uint,
  Float,
  String,
  Slice,
  Map,
  Pointer,
  Struct,
  Error, // the error interface
  Time,  // time.Time
  Opaque // a class without a description: printable, not encodable
};

class Type;
class Value;

// One field of a record, with its JSON tag read.
struct Field {
  std::string name;
  std::string json;       // member name in JSON
  bool omitempty = false; // ",omitempty"
  bool skip = false;      // "-": never encoded or decoded
  bool embedded = false;  // an embedded record: its fields appear inline
  const Type* type = nullptr;
  std::function<void*(void*)> addr;
};

// A method a template may call. Arguments arrive as values; a failed call gives an error.
struct Method {
  std::string name;
  int nargs = 0;
  std::function<Result<Value>(const void*, std::span<const Value>)> call;
};

// The description of one C++ type. Operations that do not apply to the kind are not
// called (the callers switch on kind first).
class Type {
public:
  virtual ~Type() = default;

  Kind kind = Kind::Invalid;
  std::string name;            // the Go type name, as %T prints it
  const Type* elem = nullptr;  // list element, map value, pointer target
  bool bytes = false;          // a []byte: JSON writes it in base64
  int bits = 64;               // size of numbers
  std::vector<Field> fields;   // records, in declaration order
  std::vector<Method> methods; // records
  // A record with its own JSON form gives compact or indented JSON text.
  std::function<Result<std::string>(const void*)> marshal_json;
  fmt::Arg (*arg)(const void*) = nullptr; // the value as a fmt operand

  virtual bool Bool(const void*) const { return false; }
  virtual int64_t Int(const void*) const { return 0; }
  virtual uint64_t Uint(const void*) const { return 0; }
  virtual double Float(const void*) const { return 0; }
  virtual std::string_view String(const void*) const { return {}; }
  virtual void SetBool(void*, bool) const {}
  virtual void SetInt(void*, int64_t) const {}
  virtual void SetUint(void*, uint64_t) const {}
  virtual void SetFloat(void*, double) const {}
  virtual void SetString(void*, std::string) const {}

  // Lists and maps; Len also answers for strings.
  virtual size_t Len(const void*) const { return 0; }
  virtual bool IsNil(const void*) const { return false; }
  virtual const void* Index(const void*, size_t) const { return nullptr; }
  virtual void* AppendNew(void*) const { return nullptr; }
  // Empties a list or map; present says whether it is then empty (true) or nil (false).
  virtual void Reset(void*, bool /*present*/) const {}
  virtual Value Slice(const void*, size_t i, size_t j) const;
  virtual std::vector<std::string_view> MapKeys(const void*) const { return {}; }
  virtual const void* MapIndex(const void*, std::string_view) const { return nullptr; }
  virtual void* MapSlot(void*, std::string) const { return nullptr; }

  // Pointers: the target or null; Alloc makes a target when the pointer owns it.
  virtual const void* Deref(const void*) const { return nullptr; }
  virtual void* Alloc(void*) const { return nullptr; }

  // A new zero value of this type (what a map gives for a missing key).
  virtual Value Zero() const;

  virtual const time::Time* AsTime(const void*) const { return nullptr; }
  virtual error AsError(const void*) const { return nullptr; }

  // A field by name, looking into embedded records; its holder's address is returned
  // through *holder (null when a nil embedded pointer is in the way).
  const Field* FieldByName(std::string_view name, const void* obj, const void** holder) const;
  // A method by name, promoted from embedded records as in Go; *holder as for fields.
  const Method* MethodByName(std::string_view name, const void* obj, const void** holder) const;
};

// A described object: a view of the caller's object, or a value it owns.
class Value {
public:
  Value() = default;
  Value(const Type* type, const void* ptr, std::shared_ptr<const void> hold = nullptr)
      : type_(type), ptr_(ptr), hold_(std::move(hold)) {}

  template <typename T> static Value Of(T v);
  template <typename T> static Value Ref(const T& v);

  bool IsValid() const { return type_ != nullptr; }
  const Type* type() const { return type_; }
  const void* ptr() const { return ptr_; }
  Kind kind() const { return type_ ? type_->kind : Kind::Invalid; }
  std::string_view TypeName() const { return type_ ? std::string_view(type_->name) : "<nil>"; }

  // A part of this value (field, element, target) that keeps the whole alive.
  Value Part(const Type* type, const void* ptr) const { return Value(type, ptr, hold_); }
  // Follows pointers; a nil pointer stays itself.
  Value Indirect() const;
  bool IsNil() const;
  // Go's truth of a value in a template: false, zero, nil, empty are false.
  bool IsTrue() const;
  size_t Len() const { return type_ ? type_->Len(ptr_) : 0; }

  template <typename T> const T* As() const;
  fmt::Arg Arg() const;

private:
  const Type* type_ = nullptr;
  const void* ptr_ = nullptr;
  std::shared_ptr<const void> hold_;
};

// The "%v" text of a value.
std::string Sprint(const Value& v);

template <typename T> class Record;

template <typename T> const Type* TypeOf();

namespace detail {

// The description object of T, without filling records: a description under construction
// may meet its own type again (a command tree's list of sub-commands).
template <typename T> const Type* type_shell();
// Fills the records that T is made of.
template <typename T> void complete();

template <typename T> struct is_vector : std::false_type {};
template <typename E, typename A> struct is_vector<std::vector<E, A>> : std::true_type {};
template <typename T> struct is_string_map : std::false_type {};
template <typename V, typename C, typename A>
struct is_string_map<std::map<std::string, V, C, A>> : std::true_type {};
template <typename T> struct is_optional : std::false_type {};
template <typename E> struct is_optional<std::optional<E>> : std::true_type {};
template <typename T> struct smart_pointer : std::false_type {};
template <typename E> struct smart_pointer<std::unique_ptr<E>> : std::true_type {
  static std::unique_ptr<E> make() { return std::make_unique<E>(); }
};
template <typename E> struct smart_pointer<std::shared_ptr<E>> : std::true_type {
  static std::shared_ptr<E> make() { return std::make_shared<E>(); }
};

void parse_tag(Field& f, std::string_view tag);
std::string pointer_name(std::string_view elem);
std::string slice_name(std::string_view elem);
std::string map_name(std::string_view elem);

template <typename T> fmt::Arg arg_of(const void* p) {
  return fmt::detail::make_arg(*static_cast<const T*>(p));
}

template <typename T> class Scalar : public Type {
public:
  Value Zero() const override;
  Scalar() {
    arg = &arg_of<T>;
    name = std::string(fmt::detail::go_type_name<T>());
    if constexpr (std::is_same_v<T, bool>) {
      kind = Kind::Bool;
    } else if constexpr (std::is_enum_v<T>) {
      kind = Kind::Int;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char>) {
      kind = Kind::Int;
      bits = sizeof(T) * 8;
    } else if constexpr (std::is_integral_v<T>) {
      kind = Kind::Uint;
      bits = sizeof(T) * 8;
    } else if constexpr (std::is_floating_point_v<T>) {
      kind = Kind::Float;
      bits = sizeof(T) * 8;
    } else if constexpr (std::is_same_v<T, std::string>) {
      kind = Kind::String;
    } else if constexpr (fmt::detail::HasUnderlying<T>) {
      kind = Kind::Int; // a named integer such as time.Duration
    }
  }
  static const T& at(const void* p) { return *static_cast<const T*>(p); }
  static T& at(void* p) { return *static_cast<T*>(p); }
  bool Bool(const void* p) const override {
    if constexpr (std::is_same_v<T, bool>)
      return at(p);
    return false;
  }
  int64_t Int(const void* p) const override {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
      return static_cast<int64_t>(at(p));
    else if constexpr (fmt::detail::HasUnderlying<T>)
      return at(p).Underlying();
    return 0;
  }
  uint64_t Uint(const void* p) const override {
    if constexpr (std::is_arithmetic_v<T>)
      return static_cast<uint64_t>(at(p));
    return 0;
  }
  double Float(const void* p) const override {
    if constexpr (std::is_arithmetic_v<T>)
      return static_cast<double>(at(p));
    return 0;
  }
  std::string_view String(const void* p) const override {
    if constexpr (std::is_same_v<T, std::string>)
      return at(p);
    return {};
  }
  size_t Len(const void* p) const override {
    if constexpr (std::is_same_v<T, std::string>)
      return at(p).size();
    return 0;
  }
  void SetBool(void* p, bool v) const override {
    if constexpr (std::is_same_v<T, bool>)
      at(p) = v;
  }
  void SetInt(void* p, int64_t v) const override {
    if constexpr ((std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>)
      at(p) = static_cast<T>(v);
    else if constexpr (fmt::detail::HasUnderlying<T> && std::is_constructible_v<T, int64_t>)
      at(p) = T(v);
  }
  void SetUint(void* p, uint64_t v) const override {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
      at(p) = static_cast<T>(v);
  }
  void SetFloat(void* p, double v) const override {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
      at(p) = static_cast<T>(v);
  }
  void SetString(void* p, std::string v) const override {
    if constexpr (std::is_same_v<T, std::string>)
      at(p) = std::move(v);
  }
};

class TimeType : public Type {
public:
  Value Zero() const override;
  TimeType() {
    kind = Kind::Time;
    name = "time.Time";
    arg = &arg_of<time::Time>;
  }
  const time::Time* AsTime(const void* p) const override {
    return static_cast<const time::Time*>(p);
  }
};

class ErrorType : public Type {
public:
  Value Zero() const override;
  ErrorType() {
    kind = Kind::Error;
    name = "error";
    arg = &arg_of<error>;
  }
  bool IsNil(const void* p) const override { return !*static_cast<const error*>(p); }
  error AsError(const void* p) const override { return *static_cast<const error*>(p); }
};

// std::vector<E>, or std::optional<std::vector<E>> when O is true.
template <typename L, typename E, bool O> class ListType : public Type {
public:
  Value Zero() const override;
  ListType() {
    kind = Kind::Slice;
    elem = type_shell<E>();
    name = slice_name(elem->name);
    bytes = std::is_same_v<E, uint8_t>;
    arg = &arg_of<std::vector<E>>;
    if constexpr (O)
      arg = &optional_arg;
  }
  static fmt::Arg optional_arg(const void* p) {
    static const std::vector<E> none;
    const auto& o = *static_cast<const L*>(p);
    return fmt::detail::make_arg(o ? *o : none);
  }
  static const std::vector<E>* list(const void* p) {
    if constexpr (O) {
      const auto& o = *static_cast<const L*>(p);
      return o ? &*o : nullptr;
    } else {
      return static_cast<const std::vector<E>*>(p);
    }
  }
  size_t Len(const void* p) const override {
    auto* l = list(p);
    return l ? l->size() : 0;
  }
  bool IsNil(const void* p) const override {
    auto* l = list(p);
    return O ? l == nullptr : l->empty();
  }
  const void* Index(const void* p, size_t i) const override { return &(*list(p))[i]; }
  void* AppendNew(void* p) const override {
    if constexpr (O) {
      auto& o = *static_cast<L*>(p);
      if (!o)
        o.emplace();
      return &o->emplace_back();
    } else {
      return &static_cast<std::vector<E>*>(p)->emplace_back();
    }
  }
  void Reset(void* p, bool present) const override {
    if constexpr (O) {
      auto& o = *static_cast<L*>(p);
      if (present)
        o.emplace();
      else
        o.reset();
    } else {
      static_cast<std::vector<E>*>(p)->clear();
    }
  }
  Value Slice(const void* p, size_t i, size_t j) const override {
    if constexpr (std::is_copy_constructible_v<E>) {
      auto* l = list(p);
      std::vector<E> part;
      if (l)
        part.assign(l->begin() + i, l->begin() + j);
      return Value::Of(std::move(part));
    } else {
      return Value(); // a list of owners cannot be shared out in parts
    }
  }
};

// std::map<std::string, V>, or its std::optional when O is true.
template <typename M, typename V, bool O> class MapType : public Type {
public:
  Value Zero() const override;
  using Map = std::map<std::string, V>;
  MapType() {
    kind = Kind::Map;
    elem = type_shell<V>();
    name = map_name(elem->name);
    arg = &map_arg;
  }
  static const Map* map(const void* p) {
    if constexpr (O) {
      const auto& o = *static_cast<const M*>(p);
      return o ? &*o : nullptr;
    } else {
      return static_cast<const Map*>(p);
    }
  }
  static fmt::Arg map_arg(const void* p);
  size_t Len(const void* p) const override {
    auto* m = map(p);
    return m ? m->size() : 0;
  }
  bool IsNil(const void* p) const override {
    auto* m = map(p);
    return O ? m == nullptr : m->empty();
  }
  std::vector<std::string_view> MapKeys(const void* p) const override {
    std::vector<std::string_view> keys;
    if (auto* m = map(p))
      for (const auto& [k, v] : *m)
        keys.push_back(k);
    return keys;
  }
  const void* MapIndex(const void* p, std::string_view key) const override {
    auto* m = map(p);
    if (!m)
      return nullptr;
    auto it = m->find(std::string(key));
    return it == m->end() ? nullptr : &it->second;
  }
  void* MapSlot(void* p, std::string key) const override {
    Map* m;
    if constexpr (O) {
      auto& o = *static_cast<M*>(p);
      if (!o)
        o.emplace();
      m = &*o;
    } else {
      m = static_cast<Map*>(p);
    }
    auto& slot = (*m)[std::move(key)];
    slot = V();
    return &slot;
  }
  void Reset(void* p, bool present) const override {
    if constexpr (O) {
      auto& o = *static_cast<M*>(p);
      if (present)
        o.emplace();
      else
        o.reset();
    } else {
      static_cast<Map*>(p)->clear();
    }
  }
};

// Prints a described map as Go does: "map[k:v ...]" in key order.
void format_map(const void* object, const Type* type, fmt::State& state, rune verb, bool sharp_v);

template <typename M, typename V, bool O>
void map_format(const void* p, fmt::State& s, rune verb, bool sharp_v) {
  format_map(p, TypeOf<M>(), s, verb, sharp_v);
}

template <typename M, typename V, bool O> fmt::Arg MapType<M, V, O>::map_arg(const void* p) {
  fmt::Arg a{};
  a.kind = fmt::Arg::Kind::Custom;
  a.p = p;
  a.custom = &map_format<M, V, O>;
  a.type = TypeOf<M>()->name;
  return a;
}

template <typename P, typename E> class PointerType : public Type {
public:
  Value Zero() const override;
  PointerType() {
    kind = Kind::Pointer;
    elem = type_shell<E>();
    name = pointer_name(elem->name);
    arg = &pointer_arg;
  }
  static const E* target(const void* p) {
    const P& ptr = *static_cast<const P*>(p);
    if constexpr (std::is_pointer_v<P>)
      return ptr;
    else
      return ptr.get();
  }
  static fmt::Arg pointer_arg(const void* p) { return fmt::detail::make_arg(target(p)); }
  bool IsNil(const void* p) const override { return target(p) == nullptr; }
  const void* Deref(const void* p) const override { return target(p); }
  void Reset(void* p, bool) const override { *static_cast<P*>(p) = nullptr; }
  void* Alloc(void* p) const override {
    P& ptr = *static_cast<P*>(p);
    if constexpr (smart_pointer<P>::value) {
      if (!ptr)
        ptr = smart_pointer<P>::make();
      return ptr.get();
    } else if constexpr (!std::is_const_v<E>) {
      return ptr;
    } else {
      return nullptr;
    }
  }
};

template <typename T> class RecordType : public Type {
public:
  Value Zero() const override;
  std::atomic<bool> ready{false};
  bool filling = false;
  RecordType() {
    kind = Kind::Struct;
    arg = &arg_of<T>;
    if constexpr (fmt::detail::HasGoType<T>)
      name = std::string(T::GoType);
    else
      name = "?";
  }
};

template <typename T> class OpaqueType : public Type {
public:
  OpaqueType() {
    kind = Kind::Opaque;
    arg = &arg_of<T>;
    name = std::string(fmt::detail::go_type_name<T>());
  }
};

template <typename T>
concept HasMarshalJSON = requires(const T& t) {
  { t.MarshalJSON() } -> std::same_as<Result<std::string>>;
};

// Converts a template argument to a C++ parameter type.
template <typename A> Result<A> from_value(const Value& v);
error wrong_type(const Value& v, std::string_view want);

template <typename R> Result<Value> to_value(R&& r) {
  using U = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<U, Value>)
    return {std::forward<R>(r), nullptr};
  else
    return {Value::Of<U>(std::forward<R>(r)), nullptr};
}

template <typename R> struct result_traits {
  static Result<Value> wrap(R&& r) { return to_value(std::move(r)); }
};
template <typename R> struct result_traits<Result<R>> {
  static Result<Value> wrap(Result<R>&& r) {
    if (r.err)
      return {Value(), r.err};
    return to_value(std::move(r.value));
  }
};

template <typename F, typename... A, size_t... I>
Result<Value> call_with(const F& f, std::span<const Value> args, std::index_sequence<I...>) {
  std::tuple<Result<std::remove_cvref_t<A>>...> conv{
      from_value<std::remove_cvref_t<A>>(args[I])...};
  error err;
  ((err = err ? err : std::get<I>(conv).err), ...);
  if (err)
    return {Value(), err};
  using R = std::invoke_result_t<const F&, A...>;
  if constexpr (std::is_void_v<R>) {
    f(std::get<I>(conv).value...);
    return {Value(), nullptr};
  } else {
    return result_traits<std::remove_cvref_t<R>>::wrap(f(std::get<I>(conv).value...));
  }
}

} // namespace detail

// A function of described values, as template functions and methods are called.
using Func = std::function<Result<Value>(std::span<const Value>)>;
struct FuncInfo {
  int nargs = -1; // -1: any number
  Func call;
};

// Wraps a C++ callable whose parameters are strings, numbers, booleans, lists of strings,
// Values or described types, returning any of these or a Result of one.
template <typename R, typename... A> FuncInfo MakeFunc(std::function<R(A...)> f) {
  FuncInfo info;
  info.nargs = sizeof...(A);
  info.call = [f = std::move(f)](std::span<const Value> args) {
    return detail::call_with<std::function<R(A...)>, A...>(f, args,
                                                           std::index_sequence_for<A...>());
  };
  return info;
}
template <typename F> FuncInfo MakeFunc(F f) {
  return MakeFunc(std::function(std::move(f)));
}

// The builder that a record's Describe fills.
template <typename T> class Record {
public:
  explicit Record(Type& type) : type_(type) {}

  // A field under its Go name; tag is the JSON part of a Go struct tag: "name,omitempty",
  // ",omitempty", or "-".
  template <typename M>
  Record& Field(std::string_view name, M T::*member, std::string_view tag = {}) {
    reflect::Field f;
    f.name = std::string(name);
    f.json = f.name;
    f.type = TypeOf<M>();
    f.addr = [member](void* obj) -> void* { return &(static_cast<T*>(obj)->*member); };
    detail::parse_tag(f, tag);
    type_.fields.push_back(std::move(f));
    return *this;
  }

  // An embedded record (Go's anonymous field): its fields are this record's in JSON and in
  // templates; fmt prints it as a field named after its type.
  template <typename M> Record& Embed(M T::*member, std::string_view tag = {}) {
    const Type* t = TypeOf<M>();
    std::string_view n = t->name;
    if (auto dot = n.rfind('.'); dot != std::string_view::npos)
      n.remove_prefix(dot + 1);
    Field(n, member, tag);
    type_.fields.back().embedded = true;
    return *this;
  }

  // A const member function, or a callable taking the record first.
  template <typename R, typename... A>
  Record& Method(std::string_view name, R (T::*fn)(A...) const) {
    std::function<R(const T&, A...)> f = [fn](const T& t, A... a) { return (t.*fn)(a...); };
    return add_method(name, std::move(f));
  }
  template <typename F> Record& Method(std::string_view name, F fn) {
    return add_method(name, std::function(std::move(fn)));
  }

private:
  template <typename R, typename... A>
  Record& add_method(std::string_view name, std::function<R(const T&, A...)> f) {
    reflect::Method m;
    m.name = std::string(name);
    m.nargs = sizeof...(A);
    m.call = [f = std::move(f)](const void* obj, std::span<const Value> args) {
      const T& self = *static_cast<const T*>(obj);
      std::function<R(A...)> bound = [&](A... a) { return f(self, a...); };
      return detail::call_with<std::function<R(A...)>, A...>(bound, args,
                                                             std::index_sequence_for<A...>());
    };
    type_.methods.push_back(std::move(m));
    return *this;
  }

  Type& type_;
};

namespace detail {

std::recursive_mutex& describe_mutex();

template <typename T> const Type* type_shell() {
  using U = std::remove_cv_t<T>;
  if constexpr (is_vector<U>::value) {
    static const ListType<U, typename U::value_type, false> t;
    return &t;
  } else if constexpr (is_string_map<U>::value) {
    static const MapType<U, typename U::mapped_type, false> t;
    return &t;
  } else if constexpr (is_optional<U>::value) {
    using E = typename U::value_type;
    if constexpr (is_vector<E>::value) {
      static const ListType<U, typename E::value_type, true> t;
      return &t;
    } else {
      static_assert(is_string_map<E>::value, "reflect: optional of a list or a map");
      static const MapType<U, typename E::mapped_type, true> t;
      return &t;
    }
  } else if constexpr (std::is_pointer_v<U>) {
    static const PointerType<U, std::remove_pointer_t<U>> t;
    return &t;
  } else if constexpr (smart_pointer<U>::value) {
    static const PointerType<U, typename U::element_type> t;
    return &t;
  } else if constexpr (std::is_same_v<U, time::Time>) {
    static const TimeType t;
    return &t;
  } else if constexpr (std::is_same_v<U, error>) {
    static const ErrorType t;
    return &t;
  } else if constexpr (fmt::detail::HasDescribe<U>) {
    static RecordType<U> t;
    return &t;
  } else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U> ||
                       std::is_same_v<U, std::string> || fmt::detail::HasUnderlying<U>) {
    static const Scalar<U> t;
    return &t;
  } else {
    static const OpaqueType<U> t;
    return &t;
  }
}

template <typename T> void complete() {
  using U = std::remove_cv_t<T>;
  if constexpr (is_vector<U>::value) {
    complete<typename U::value_type>();
  } else if constexpr (is_string_map<U>::value) {
    complete<typename U::mapped_type>();
  } else if constexpr (is_optional<U>::value) {
    complete<typename U::value_type>();
  } else if constexpr (std::is_pointer_v<U>) {
    complete<std::remove_pointer_t<U>>();
  } else if constexpr (smart_pointer<U>::value) {
    complete<typename U::element_type>();
  } else if constexpr (fmt::detail::HasDescribe<U>) {
    auto& t = const_cast<RecordType<U>&>(static_cast<const RecordType<U>&>(*type_shell<U>()));
    if (t.ready.load(std::memory_order_acquire))
      return;
    std::lock_guard<std::recursive_mutex> lock(describe_mutex());
    // Met again while it is being filled (on this thread): the outer call finishes it.
    if (t.ready.load(std::memory_order_relaxed) || t.filling)
      return;
    t.filling = true;
    Record<U> r(t);
    U::Describe(r);
    if constexpr (HasMarshalJSON<U>)
      t.marshal_json = [](const void* p) { return static_cast<const U*>(p)->MarshalJSON(); };
    t.ready.store(true, std::memory_order_release);
  }
}

} // namespace detail

template <typename T> const Type* TypeOf() {
  const Type* t = detail::type_shell<T>();
  detail::complete<T>();
  return t;
}

template <typename T> Value Value::Of(T v) {
  auto h = std::make_shared<T>(std::move(v));
  const void* p = h.get();
  return Value(TypeOf<T>(), p, std::move(h));
}

template <typename T> Value Value::Ref(const T& v) {
  return Value(TypeOf<T>(), &v);
}

namespace detail {
template <typename T> Value Scalar<T>::Zero() const {
  return Value::Of(T());
}
inline Value TimeType::Zero() const {
  return Value::Of(time::Time());
}
inline Value ErrorType::Zero() const {
  return Value::Of(error());
}
template <typename L, typename E, bool O> Value ListType<L, E, O>::Zero() const {
  return Value::Of(L());
}
template <typename M, typename V, bool O> Value MapType<M, V, O>::Zero() const {
  return Value::Of(M());
}
template <typename P, typename E> Value PointerType<P, E>::Zero() const {
  return Value::Of(P());
}
template <typename T> Value RecordType<T>::Zero() const {
  if constexpr (std::is_default_constructible_v<T> && std::is_move_constructible_v<T>)
    return Value::Of(T());
  else
    return Value();
}
} // namespace detail

template <typename T> const T* Value::As() const {
  if (type_ == TypeOf<T>())
    return static_cast<const T*>(ptr_);
  return nullptr;
}

namespace detail {

template <typename A> Result<A> from_value(const Value& v) {
  if constexpr (std::is_same_v<A, Value>) {
    return {v, nullptr};
  } else {
    if (const A* p = v.As<A>())
      return {*p, nullptr};
    const Type* want = TypeOf<A>();
    Value x = v;
    // Numbers convert between sizes and signs, as Go's untyped constants do.
    if (x.IsValid() &&
        (want->kind == Kind::Int || want->kind == Kind::Uint || want->kind == Kind::Float)) {
      if constexpr (std::is_arithmetic_v<A> && !std::is_same_v<A, bool>) {
        switch (x.kind()) {
        case Kind::Int:
          return {static_cast<A>(x.type()->Int(x.ptr())), nullptr};
        case Kind::Uint:
          return {static_cast<A>(x.type()->Uint(x.ptr())), nullptr};
        case Kind::Float:
          if (want->kind == Kind::Float)
            return {static_cast<A>(x.type()->Float(x.ptr())), nullptr};
          break;
        default:
          break;
        }
      }
    }
    if constexpr (std::is_same_v<A, std::string>) {
      if (x.kind() == Kind::String)
        return {std::string(x.type()->String(x.ptr())), nullptr};
    }
    return {A(), wrong_type(v, want->name)};
  }
}

} // namespace detail
} // namespace golib::reflect
