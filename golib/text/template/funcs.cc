// The predefined template functions (and, or and call, which need unevaluated arguments
// or function values, live in exec.cc) and the escapers behind html, js and urlquery.
#include "golib/fmt/fmt.h"
#include "golib/text/template/template.h"
#include "golib/unicode/utf8/utf8.h"

namespace golib::template_ {

using reflect::Kind;

namespace {

// Runs the predefined functions by name and supplies the text escapers. Where a function reads
// args[0], Call has first checked the argument count with want_args, and index and slice rely on
// that check instead of repeating it. The comparison functions all go through compare, whose
// integer result Call turns into a bool. index and slice work through the type descriptor of each
// value and take their positions from to_index. The escaping functions first flatten their
// arguments to one string with eval_args. Bad input comes back as the error half of the Result,
// beside an empty Value.
enum class basic { none, boolean, integer, unsigned_integer, floating, string };

// Pointers, slices, maps and invalid values all land in none, which lets compare set them apart
// with a single test before it reads any data.
basic basic_kind(const Value& v) {
  switch (v.kind()) {
  case Kind::Bool:
    return basic::boolean;
  case Kind::Int:
    return basic::integer;
  case Kind::Uint:
    return basic::unsigned_integer;
  case Kind::Float:
    return basic::floating;
  case Kind::String:
    return basic::string;
  default:
    return basic::none;
  }
}

error failure(std::string msg) {
  return errors::New(std::move(msg));
}

// -1, 0 or 1; fails for values that do not compare.
Result<int> compare(const Value& a, const Value& b, bool ordered) {
  basic ka = basic_kind(a), kb = basic_kind(b);
  if (ka == basic::none || kb == basic::none) {
    // Pointers of the same type are equal when Deref leads both to the same address; the contents
    // are not compared. The 1 here means only "different", which is enough because ordered
    // comparisons never enter this branch.
    if (!ordered && a.kind() == Kind::Pointer && b.kind() == Kind::Pointer &&
        a.type() == b.type()) {
      const void* x = a.type()->Deref(a.ptr());
      const void* y = b.type()->Deref(b.ptr());
      return {x == y ? 0 : 1, nullptr};
    }
    // These two tests let a template compare against nil. At least one side must be invalid: two
    // nil values give 0, and one nil beside a non-nil gives 1. Ordered comparisons skip both and
    // end in the error below.
    if (!ordered && (!a.IsValid() || !b.IsValid()) && (a.IsNil() && b.IsNil()))
      return {0, nullptr};
    if (!ordered && (!a.IsValid() || !b.IsValid()) && (a.IsNil() || b.IsNil()))
      return {1, nullptr};
    return {0, failure("invalid type for comparison")};
  }
  // Mixed signedness is handled before the ka != kb test, which would otherwise reject it. The
  // sign is tested before the cast: -1 against 5 gives -1 at once, while a bare cast would turn -1
  // into the largest uint64_t and make it the greater one. For 3 against 3 both tests are false,
  // and the final x > y yields 0.
  if (ka == basic::integer && kb == basic::unsigned_integer) {
    int64_t x = a.type()->Int(a.ptr());
    uint64_t y = b.type()->Uint(b.ptr());
    return {x < 0 || static_cast<uint64_t>(x) < y ? -1 : static_cast<uint64_t>(x) > y, nullptr};
  }
  // The mirror image of the branch above: a negative y is below every unsigned x, so the answer is
  // 1 without casting y.
  if (ka == basic::unsigned_integer && kb == basic::integer) {
    uint64_t x = a.type()->Uint(a.ptr());
    int64_t y = b.type()->Int(b.ptr());
    return {y < 0 || x > static_cast<uint64_t>(y) ? 1
            : x < static_cast<uint64_t>(y)        ? -1
                                                  : 0,
            nullptr};
  }
  // Integers and floats do not mix, so comparing 1 with 1.5 is an error and not a numeric result.
  if (ka != kb)
    return {0, failure("incompatible types for comparison")};
  switch (ka) {
  case basic::boolean: {
    // Booleans can be equal or different but have no order, so lt, le, gt and ge fail on them.
    if (ordered)
      return {0, failure("invalid type for comparison")};
    return {a.type()->Bool(a.ptr()) == b.type()->Bool(b.ptr()) ? 0 : 1, nullptr};
  }
  case basic::integer: {
    int64_t x = a.type()->Int(a.ptr()), y = b.type()->Int(b.ptr());
    return {x < y ? -1 : x > y, nullptr};
  }
  case basic::unsigned_integer: {
    uint64_t x = a.type()->Uint(a.ptr()), y = b.type()->Uint(b.ptr());
    return {x < y ? -1 : x > y, nullptr};
  }
  case basic::floating: {
    double x = a.type()->Float(a.ptr()), y = b.type()->Float(b.ptr());
    // The value 2 stands for unordered, which happens when either side is NaN. Call tests for
    // exact values, so with 2 only ne is true, while eq, lt, le, gt and ge are all false.
    return {x < y ? -1 : x > y ? 1 : x == y ? 0 : 2, nullptr};
  }
  case basic::string: {
    // The string comparison may return any negative or positive number. It is reduced to -1, 0 or
    // 1 because Call checks for exactly -1 and 1.
    int c = a.type()->String(a.ptr()).compare(b.type()->String(b.ptr()));
    return {c < 0 ? -1 : c > 0, nullptr};
  }
  case basic::none:
    break;
  }
  return {0, failure("invalid type for comparison")};
}

Result<int64_t> to_index(const Value& v) {
  switch (v.kind()) {
  case Kind::Int:
    return {v.type()->Int(v.ptr()), nullptr};
  case Kind::Uint:
    // An unsigned value above the int64_t range turns negative in this cast. Both callers reject i
    // < 0, so such an index is reported as out of range and does not wrap to a valid position.
    return {static_cast<int64_t>(v.type()->Uint(v.ptr())), nullptr};
  case Kind::Invalid:
    return {0, failure("cannot index slice/array with nil")};
  default:
    return {0, failure("cannot index slice/array with type " + std::string(v.TypeName()))};
  }
}

std::vector<fmt::Arg> args_of(std::span<const Value> args) {
  std::vector<fmt::Arg> out;
  out.reserve(args.size());
  for (const Value& v : args)
    out.push_back(v.Arg());
  return out;
}

// The text the escapers work on: a lone string as it is, else the arguments printed.
std::string eval_args(std::span<const Value> args) {
  if (args.size() == 1 && args[0].kind() == Kind::String)
    return std::string(args[0].type()->String(args[0].ptr()));
  std::string out;
  auto a = args_of(args);
  fmt::detail::print(out, a, false);
  return out;
}

// Applies the indexes from left to right, each to the result of the one before, so index x 1 "a"
// takes element 1 of x and then its key "a". With no index at all the first argument comes back,
// already passed through Indirect.
Result<Value> index(std::span<const Value> args) {
  Value item = args[0].Indirect();
  if (!item.IsValid())
    return {Value(), failure("index of untyped nil")};
  for (size_t k = 1; k < args.size(); ++k) {
    // Elements may themselves be pointers, so every step goes through Indirect before its kind is
    // examined. The final result does not.
    item = item.Indirect();
    switch (item.kind()) {
    case Kind::Slice:
    case Kind::String: {
      auto [i, err] = to_index(args[k]);
      if (err)
        return {Value(), err};
      // The sign test must come first, since the cast to size_t would turn a negative index into a
      // huge one. An index equal to Len() is refused, unlike in slice, where it is a valid end.
      if (i < 0 || static_cast<size_t>(i) >= item.Len())
        return {Value(), fmt::Errorf("index out of range: %d", i)};
      // Indexing a string yields one byte as a uint8_t, not a character, so index "abc" 1 gives
      // 98.
      if (item.kind() == Kind::String)
        item = Value::Of(static_cast<uint8_t>(item.type()->String(item.ptr())[i]));
      else
        item = item.Part(item.type()->elem, item.type()->Index(item.ptr(), i));
      break;
    }
    case Kind::Map: {
      if (args[k].kind() != Kind::String)
        return {Value(), fmt::Errorf("value has type %s; should be string", args[k].TypeName())};
      std::string_view key = args[k].type()->String(args[k].ptr());
      // A missing key is not an error: the result is the zero value of the element type, and later
      // indexes are applied to that.
      if (const void* e = item.type()->MapIndex(item.ptr(), key))
        item = item.Part(item.type()->elem, e);
      else
        item = item.type()->elem->Zero();
      break;
    }
    case Kind::Invalid:
      return {Value(), failure("index of untyped nil")};
    default:
      return {Value(), fmt::Errorf("can't index item of type %s", item.TypeName())};
    }
  }
  return {item, nullptr};
}

Result<Value> slice(std::span<const Value> args) {
  Value item = args[0].Indirect();
  if (!item.IsValid())
    return {Value(), failure("slice of untyped nil")};
  if (args.size() > 4)
    return {Value(), fmt::Errorf("too many slice indexes: %d", static_cast<int>(args.size() - 1))};
  if (item.kind() != Kind::String && item.kind() != Kind::Slice)
    return {Value(), fmt::Errorf("can't slice item of type %s", item.TypeName())};
  if (item.kind() == Kind::String && args.size() == 4)
    return {Value(), failure("cannot 3-index slice a string")};
  // The defaults cover the whole item, so a bound that is not given keeps its end. For slice
  // "hello" 1 3 the loop sets idx to {1, 3} and the result is "el"; with only the 1 it stays {1,
  // 5} and gives "ello".
  int64_t idx[2] = {0, static_cast<int64_t>(item.Len())};
  for (size_t k = 1; k < args.size() && k <= 2; ++k) {
    auto [i, err] = to_index(args[k]);
    if (err)
      return {Value(), err};
    if (i < 0 || i > static_cast<int64_t>(item.Len()))
      return {Value(), fmt::Errorf("index out of range: %d", i)};
    idx[k - 1] = i;
  }
  // Each bound was checked only against the length, so their order needs its own test. Without it,
  // idx[1] - idx[0] could go negative and become a huge count in substr.
  if (idx[0] > idx[1])
    return {Value(), fmt::Errorf("invalid slice index: %d > %d", idx[0], idx[1])};
  if (item.kind() == Kind::String)
    return {Value::Of(std::string(item.type()->String(item.ptr()).substr(idx[0], idx[1] - idx[0]))),
            nullptr};
  Value part = item.type()->Slice(item.ptr(), idx[0], idx[1]);
  if (!part.IsValid())
    return {Value(), fmt::Errorf("can't slice item of type %s", item.TypeName())};
  return {part, nullptr};
}

// Returns nullptr when the count fits: at least n when at_least is set, otherwise exactly n. The
// message names both numbers, for example "want at least 1 got 0".
error want_args(std::string_view name, std::span<const Value> args, size_t n, bool at_least) {
  if (at_least ? args.size() >= n : args.size() == n)
    return nullptr;
  return fmt::Errorf("wrong number of args for %s: want %s%d got %d", name,
                     at_least ? "at least " : "", static_cast<int>(n),
                     static_cast<int>(args.size()));
}

} // namespace

namespace builtin {

// An unknown name falls through to the error at the end. Names handled here must also be listed in
// parse::IsBuiltin, because the parser rejects an identifier that is neither listed there nor in
// its function map.
Result<Value> Call(std::string_view name, std::span<const Value> args) {
  if (name == "not") {
    if (error err = want_args(name, args, 1, false))
      return {Value(), err};
    return {Value::Of(!args[0].IsTrue()), nullptr};
  }
  if (name == "len") {
    if (error err = want_args(name, args, 1, false))
      return {Value(), err};
    Value v = args[0].Indirect();
    if (v.kind() == Kind::String || v.kind() == Kind::Slice || v.kind() == Kind::Map)
      return {Value::Of(static_cast<int>(v.Len())), nullptr};
    return {Value(), fmt::Errorf("len of type %s", v.TypeName())};
  }
  if (name == "index") {
    if (error err = want_args(name, args, 1, true))
      return {Value(), err};
    return index(args);
  }
  if (name == "slice") {
    if (error err = want_args(name, args, 1, true))
      return {Value(), err};
    return slice(args);
  }
  if (name == "print" || name == "println") {
    std::string out;
    auto a = args_of(args);
    fmt::detail::print(out, a, name == "println");
    return {Value::Of(std::move(out)), nullptr};
  }
  if (name == "printf") {
    if (error err = want_args(name, args, 1, true))
      return {Value(), err};
    if (args[0].kind() != Kind::String)
      return {Value(),
              fmt::Errorf("wrong type for value; expected string; got %s", args[0].TypeName())};
    std::string out;
    // The format string is not one of its own operands, so formatting starts from the second
    // argument.
    auto a = args_of(args.subspan(1));
    fmt::detail::format(out, args[0].type()->String(args[0].ptr()), a);
    return {Value::Of(std::move(out)), nullptr};
  }
  if (name == "eq") {
    if (error err = want_args(name, args, 1, true))
      return {Value(), err};
    if (args.size() == 1)
      return {Value(), failure("missing argument for comparison")};
    // The first argument is compared with each later one, and the first match ends the loop. So eq
    // 1 1 "x" is true without looking at "x", while eq 1 "x" 1 fails on the mismatched types
    // before it reaches the match.
    for (size_t k = 1; k < args.size(); ++k) {
      auto [c, err] = compare(args[0], args[k], false);
      if (err)
        return {Value(), err};
      if (c == 0)
        return {Value::Of(true), nullptr};
    }
    return {Value::Of(false), nullptr};
  }
  if (name == "ne" || name == "lt" || name == "le" || name == "gt" || name == "ge") {
    if (error err = want_args(name, args, 2, false))
      return {Value(), err};
    // ne is the only one of the five that asks for an unordered comparison, so it accepts
    // booleans, pointers and nil where the others fail.
    auto [c, err] = compare(args[0], args[1], name != "ne");
    if (err)
      return {Value(), err};
    bool r = name == "ne"   ? c != 0
             : name == "lt" ? c == -1
             : name == "le" ? c == -1 || c == 0
             : name == "gt" ? c == 1
                            : c == 1 || c == 0;
    return {Value::Of(r), nullptr};
  }
  if (name == "html")
    return {Value::Of(HTMLEscapeString(eval_args(args))), nullptr};
  if (name == "js")
    return {Value::Of(JSEscapeString(eval_args(args))), nullptr};
  if (name == "urlquery")
    return {Value::Of(QueryEscape(eval_args(args))), nullptr};
  return {Value(), fmt::Errorf("function %q not defined", name)};
}

} // namespace builtin

// Working byte by byte is enough for UTF-8 text: bytes of multi-byte characters are all 0x80 or
// above, match none of the cases and are copied unchanged.
std::string HTMLEscapeString(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '"':
      out += "&#34;";
      break;
    case '\'':
      out += "&#39;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    // A NUL byte is replaced, not copied or dropped, so the output holds no NUL.
    case '\0':
      out += "\xEF\xBF\xBD";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string JSEscapeString(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // The index moves on before the switch because the cases use continue, which goes straight
      // back to the loop and skips the advance at the bottom.
      ++i;
      switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '\'':
        out += "\\'";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '<':
      case '>':
      case '&':
      case '=':
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
        continue;
      }
      if (c < ' ' || c == 0x7f) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
      continue;
    }
    auto d = utf8::DecodeRuneInString(s.substr(i));
    // A decoding failure is RuneError with size 1. A genuine U+FFFD in the input also decodes to
    // RuneError but is three bytes long, so the size test lets it be copied as it is.
    if (d.r == utf8::RuneError && d.size == 1)
      out += "\\uFFFD";
    else
      out.append(s.substr(i, d.size));
    i += d.size;
  }
  return out;
}

std::string QueryEscape(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    // The byte must be unsigned before the shift below; a negative char would give a negative
    // index into hex.
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += ch;
    } else if (c == ' ') {
      // A space becomes '+', so a literal '+' has to take the percent form, %2B, to stay distinct.
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

} // namespace golib::template_
