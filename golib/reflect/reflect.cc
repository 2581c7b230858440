// The type-independent half of record descriptions: look-ups through embedded records,
// template truth, and the fmt printer of records and maps.
#include "golib/reflect/reflect.h"

#include "golib/strconv/strconv.h"

namespace golib::reflect {

namespace {

// The record an embedded field leads to, or null behind a nil pointer.
const void* embedded_target(const Field& f, const void* obj, const Type** type) {
  const void* sub = f.addr(const_cast<void*>(obj));
  const Type* t = f.type;
  // One pointer level is followed. For a nil pointer sub becomes null, yet *type is still set, so
  // callers must test the result and not the type.
  if (t->kind == Kind::Pointer) {
    sub = t->Deref(sub);
    t = t->elem;
  }
  *type = t;
  return t->kind == Kind::Struct ? sub : nullptr;
}

} // namespace

// Looks a name up in the record's own members, then in its embedded records in order.
template <typename M, typename Own>
const M* find_member(const Type* t, std::string_view name, const void* obj, const void** holder,
                     Own own,
                     const M* (Type::*again)(std::string_view, const void*, const void**) const) {
  // Own members come first, so an outer name hides the same name in an embedded record. *holder is
  // the record that directly has the member, the one its address must be taken from; it is left
  // untouched when nothing is found.
  if (const M* m = own(t)) {
    *holder = obj;
    return m;
  }
  // The search is depth-first: a name deep inside the first embedded record is found before one
  // directly in the second.
  for (const Field& f : t->fields) {
    if (!f.embedded)
      continue;
    const Type* et;
    const void* sub = embedded_target(f, obj, &et);
    if (!sub)
      continue;
    // again is the public look-up itself, run on the embedded record's type, which is how deeper
    // levels are reached.
    if (const M* found = (et->*again)(name, sub, holder))
      return found;
  }
  return nullptr;
}

const Field* Type::FieldByName(std::string_view name, const void* obj, const void** holder) const {
  auto own = [name](const Type* t) -> const Field* {
    for (const Field& f : t->fields)
      if (f.name == name)
        return &f;
    return nullptr;
  };
  return find_member<Field>(this, name, obj, holder, own, &Type::FieldByName);
}

const Method* Type::MethodByName(std::string_view name, const void* obj,
                                 const void** holder) const {
  auto own = [name](const Type* t) -> const Method* {
    for (const Method& m : t->methods)
      if (m.name == name)
        return &m;
    return nullptr;
  };
  return find_member<Method>(this, name, obj, holder, own, &Type::MethodByName);
}

Value Type::Slice(const void*, size_t, size_t) const {
  return Value();
}
Value Type::Zero() const {
  return Value();
}

// Stops at a nil pointer and returns that pointer, so the result can still be of kind Pointer.
Value Value::Indirect() const {
  Value v = *this;
  while (v.kind() == Kind::Pointer) {
    const void* p = v.type_->Deref(v.ptr_);
    if (!p)
      break;
    v = v.Part(v.type_->elem, p);
  }
  return v;
}

bool Value::IsNil() const {
  switch (kind()) {
  case Kind::Invalid:
    return true;
  case Kind::Pointer:
  case Kind::Slice:
  case Kind::Map:
  case Kind::Error:
    return type_->IsNil(ptr_);
  default:
    return false;
  }
}

// Pointers count by being set, not by what they point to: a pointer to 0 is true. A record is true
// even when all its fields are zero, and an empty slice or map is false whether or not it is nil.
bool Value::IsTrue() const {
  switch (kind()) {
  case Kind::Invalid:
    return false;
  case Kind::Bool:
    return type_->Bool(ptr_);
  case Kind::Int:
    return type_->Int(ptr_) != 0;
  case Kind::Uint:
    return type_->Uint(ptr_) != 0;
  case Kind::Float:
    return type_->Float(ptr_) != 0;
  case Kind::String:
  case Kind::Slice:
  case Kind::Map:
    return type_->Len(ptr_) != 0;
  case Kind::Pointer:
  case Kind::Error:
    return !type_->IsNil(ptr_);
  case Kind::Struct:
  case Kind::Time:
  case Kind::Opaque:
    return true;
  }
  return false;
}

fmt::Arg Value::Arg() const {
  if (!type_) {
    fmt::Arg a{};
    a.kind = fmt::Arg::Kind::Nil;
    a.type = "<nil>";
    return a;
  }
  return type_->arg(ptr_);
}

// A string is returned as it stands; other kinds go through the fmt printer as a single argument.
std::string Sprint(const Value& v) {
  if (v.kind() == Kind::String)
    return std::string(v.type()->String(v.ptr()));
  std::string out;
  fmt::Arg a = v.Arg();
  fmt::detail::print(out, std::span<const fmt::Arg>(&a, 1), false);
  return out;
}

namespace detail {

// Recursive, so a thread that already holds the lock can take it again without blocking itself.
std::recursive_mutex& describe_mutex() {
  static std::recursive_mutex m;
  return m;
}

// Only the exact tag "-" skips the field; "-," names it "-". An empty name, as in ",omitempty",
// leaves f.json as it was.
void parse_tag(Field& f, std::string_view tag) {
  if (tag == "-") {
    f.skip = true;
    return;
  }
  size_t comma = tag.find(',');
  std::string_view name = tag.substr(0, comma);
  if (!name.empty())
    f.json = std::string(name);
  // For "id,string,omitempty" the passes see "string", which is ignored, then "omitempty", after
  // which comma is npos and the loop ends.
  while (comma != std::string_view::npos) {
    tag.remove_prefix(comma + 1);
    comma = tag.find(',');
    if (tag.substr(0, comma) == "omitempty")
      f.omitempty = true;
  }
}

std::string pointer_name(std::string_view elem) {
  return "*" + std::string(elem);
}
std::string slice_name(std::string_view elem) {
  return "[]" + std::string(elem);
}
std::string map_name(std::string_view elem) {
  return "map[string]" + std::string(elem);
}

error wrong_type(const Value& v, std::string_view want) {
  return fmt::Errorf("wrong type for value; expected %s; got %s", want, v.TypeName());
}

void format_map(const void* object, const Type* type, fmt::State& st, rune verb, bool sharp_v) {
  std::string& out = *st.out_;
  if (sharp_v) {
    out += type->name;
    if (type->IsNil(object)) {
      out += "(nil)";
      return;
    }
    out += '{';
  } else {
    out += "map[";
  }
  // Raised while entries print, so that record pointers among them come out as addresses; it must
  // be lowered again on the way out. The nil return above happens before this.
  ++st.depth_;
  bool first = true;
  for (std::string_view k : type->MapKeys(object)) {
    if (!first)
      out += sharp_v ? ", " : " ";
    first = false;
    fmt::Arg ka = fmt::detail::make_arg(k);
    fmt::detail::format_one(ka, st, verb, sharp_v);
    out += ':';
    fmt::Arg va = type->elem->arg(type->MapIndex(object, k));
    fmt::detail::format_one(va, st, verb, sharp_v);
  }
  --st.depth_;
  out += sharp_v ? '}' : ']';
}

} // namespace detail
} // namespace golib::reflect

namespace golib::fmt::detail {

// With fields A=1 and B=2 of a record T this gives {1 2}, {A:1 B:2} under plus_v_, and T{A:1, B:2}
// under sharp_v. An embedded record prints as one nested field.
void format_record(const void* object, const reflect::Type* type, State& st, rune verb,
                   bool sharp_v) {
  std::string& out = *st.out_;
  if (sharp_v)
    out += type->name;
  out += '{';
  ++st.depth_;
  bool first = true;
  for (const reflect::Field& f : type->fields) {
    if (!first)
      out += sharp_v ? ", " : " ";
    first = false;
    if (sharp_v || st.plus_v_) {
      out += f.name;
      out += ':';
    }
    Arg a = f.type->arg(f.addr(const_cast<void*>(object)));
    format_one(a, st, verb, sharp_v);
  }
  --st.depth_;
  out += '}';
}

void format_record_pointer(const void* object, const reflect::Type* type, State& st, rune verb,
                           bool sharp_v) {
  // format_record raises the depth before printing fields, so a record that points back to itself
  // prints an address there instead of recursing without end.
  if (st.depth_ == 0) {
    st.out_->push_back('&');
    format_record(object, type, st, verb, sharp_v);
    return;
  }
  // Deeper down Go prints the address.
  std::string& out = *st.out_;
  if (sharp_v)
    out += "(*" + type->name + ")(";
  out += "0x";
  strconv::AppendUint(out, reinterpret_cast<uintptr_t>(object), 16);
  if (sharp_v)
    out += ')';
}

} // namespace golib::fmt::detail
