// The printer behind Sprintf, Sprint and Errorf: Go's verb table, flag handling, padding
// by runes, and the "%!" texts for bad verbs, missing and extra operands.
#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <cstring>

namespace golib::fmt {

// Turns a format and its operands into text appended to a caller's string. printer::run splits the
// format into literal text and directives, fills a State with flags, width and precision, and
// passes the operand to print_arg, which settles %T, %p and %w and leaves the rest to format_one,
// a switch over the operand's kind. The fmt_* functions write through State::out_; as one State
// serves a whole run, a function that changes a flag for a moment must put it back. print skips
// format parsing and treats its operands as %v. errorf looks up the operands that run noted for %w
// once the text is complete.
bool State::Flag(char c) const {
  switch (c) {
  case '-':
    return minus_;
  case '+':
    return plus_;
  case '#':
    return sharp_;
  case ' ':
    return space_;
  case '0':
    return zero_;
  }
  return false;
}

namespace detail {
namespace {

// Index 16 holds the letter of the base prefix, so choosing a digit table also chooses between 0x
// and 0X.
constexpr char ldigits[] = "0123456789abcdefx";
constexpr char udigits[] = "0123456789ABCDEFX";

// A zero or negative n writes nothing, so callers can pass width minus length, or the unset width
// of -1, without testing it.
void write_padding(State& st, int n) {
  if (n > 0)
    st.out_->append(static_cast<size_t>(n), st.zero_ ? '0' : ' ');
}

// Pads to the width, counting runes.
void pad(State& st, std::string_view s) {
  if (st.width_ <= 0) {
    st.out_->append(s);
    return;
  }
  // The text is appended in bytes but measured in runes: a two-byte "é" with width 5 still gets
  // four spaces. A text longer than the width makes this negative and is written whole.
  int width = st.width_ - static_cast<int>(utf8::RuneCountInString(s));
  if (!st.minus_) {
    write_padding(st, width);
    st.out_->append(s);
  } else {
    st.out_->append(s);
    // Zeros after a number would change its value, so the fill on the right is spaces. The flag is
    // restored because later elements of the same operand use this State too.
    bool zero = st.zero_;
    st.zero_ = false;
    write_padding(st, width);
    st.zero_ = zero;
  }
}

// Keeps at most prec_ runes, or the whole text when prec_ is negative. With prec_ 2, "héy" becomes
// "hé", which is three bytes. The result is a view into s, so the text behind s must outlive it.
std::string_view truncate(const State& st, std::string_view s) {
  if (st.prec_ >= 0) {
    size_t n = static_cast<size_t>(st.prec_);
    for (size_t i = 0; i < s.size();) {
      if (n == 0)
        return s.substr(0, i);
      --n;
      auto c = static_cast<unsigned char>(s[i]);
      i += c < 0x80 ? 1 : utf8::DecodeRuneInString(s.substr(i)).size;
    }
  }
  return s;
}

// Builds the number backwards from the end of buf: digits, zeros up to the precision, base prefix,
// then sign; pad adds the width. For a signed value u carries its bits. digits needs 17
// characters, since digits[16] is the prefix letter.
void fmt_integer(State& st, uint64_t u, int base, bool is_signed, rune verb, const char* digits) {
  bool negative = is_signed && static_cast<int64_t>(u) < 0;
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude 2^63 has
  // no signed form.
  if (negative)
    u = -u;
  char buf[200];
  int prec = 0;
  if (st.prec_ >= 0) {
    prec = st.prec_;
    // A precision of 0 prints no digits for the value 0, so %5.0d of 0 is five spaces, even with
    // the 0 flag.
    if (prec == 0 && u == 0) {
      bool zero = st.zero_;
      st.zero_ = false;
      write_padding(st, st.width_);
      st.zero_ = zero;
      return;
    }
  } else if (st.zero_ && !st.minus_ && st.width_ >= 0) {
    // Zero padding counts the digits only: "%#02x" of 5 is 0x05.
    prec = st.width_;
    // The sign takes one column of the width: -42 under %06d gets prec 5, and the sign before
    // 00042 makes the six characters -00042.
    if (negative || st.plus_ || st.space_)
      --prec;
  }
  // buf must also hold prefix and sign. At worst 190 digits, an octal 0, the 0o of %O and a sign
  // take 194 of its 200 bytes; a change to either number means redoing this sum.
  if (prec > 190)
    prec = 190;
  int i = sizeof buf;
  switch (base) {
  case 10:
    // Each loop leaves the highest digit for the line after the switch, so the value 0 still
    // prints one digit. In base 2, 6 puts 0 and 1 in the loop and the last 1 after it, which reads
    // 110.
    while (u >= 10) {
      buf[--i] = static_cast<char>('0' + u % 10);
      u /= 10;
    }
    break;
  case 16:
    while (u >= 16) {
      buf[--i] = digits[u & 0xF];
      u >>= 4;
    }
    break;
  case 8:
    while (u >= 8) {
      buf[--i] = static_cast<char>('0' + (u & 7));
      u >>= 3;
    }
    break;
  case 2:
    while (u >= 2) {
      buf[--i] = static_cast<char>('0' + (u & 1));
      u >>= 1;
    }
    break;
  }
  buf[--i] = digits[u];
  while (i > 0 && prec > static_cast<int>(sizeof buf) - i)
    buf[--i] = '0';
  if (st.sharp_) {
    switch (base) {
    case 2:
      buf[--i] = 'b';
      buf[--i] = '0';
      break;
    case 8:
      // Octal is marked by a single leading 0, which precision or the value 0 may have supplied
      // already: %#o of 8 is 010 and %#.4o of 8 is 0010.
      if (buf[i] != '0')
        buf[--i] = '0';
      break;
    case 16:
      buf[--i] = digits[16];
      buf[--i] = '0';
      break;
    }
  }
  if (verb == 'O') {
    buf[--i] = 'o';
    buf[--i] = '0';
  }
  if (negative)
    buf[--i] = '-';
  else if (st.plus_)
    buf[--i] = '+';
  else if (st.space_)
    buf[--i] = ' ';
  // Zero padding was done above as digits. Zeros from pad would land in front of the sign or
  // prefix.
  bool zero = st.zero_;
  st.zero_ = false;
  pad(st, std::string_view(buf + i, sizeof buf - i));
  st.zero_ = zero;
}

// The prefix follows leading0x here, whatever # says in the format; fmt_integer reads sharp_, so
// it is set for the call and restored.
void fmt_0x64(State& st, uint64_t v, bool leading0x) {
  bool sharp = st.sharp_;
  st.sharp_ = leading0x;
  fmt_integer(st, v, 16, false, 'v', ldigits);
  st.sharp_ = sharp;
}

void fmt_c(State& st, uint64_t c) {
  // A negative integer arrives as a huge unsigned value, so one comparison catches both it and
  // numbers above MaxRune.
  rune r = c > static_cast<uint64_t>(utf8::MaxRune) ? utf8::RuneError : static_cast<rune>(c);
  char buf[utf8::UTFMax];
  pad(st, std::string_view(buf, utf8::EncodeRune(buf, r)));
}

void fmt_qc(State& st, uint64_t c) {
  rune r = c > static_cast<uint64_t>(utf8::MaxRune) ? utf8::RuneError : static_cast<rune>(c);
  std::string q;
  if (st.plus_)
    strconv::AppendQuoteRuneToASCII(q, r);
  else
    strconv::AppendQuoteRune(q, r);
  pad(st, q);
}

// hex collects digits from the lowest up, at most 16 for 64 bits, and is read back in reverse. At
// least four digits are shown, so 0x41 becomes U+0041; a precision above 4 asks for more zeros.
void fmt_unicode(State& st, uint64_t u) {
  std::string s = "U+";
  char hex[20];
  int n = 0;
  uint64_t v = u;
  do {
    hex[n++] = udigits[v & 0xF];
    v >>= 4;
  } while (v);
  int prec = st.prec_ > 4 ? st.prec_ : 4;
  for (int k = n; k < prec; ++k)
    s.push_back('0');
  while (n)
    s.push_back(hex[--n]);
  // The range test must come first, as the cast to rune could turn a larger value into some other,
  // printable character.
  if (st.sharp_ && u <= static_cast<uint64_t>(utf8::MaxRune) &&
      strconv::IsPrint(static_cast<rune>(u))) {
    s += " '";
    utf8::AppendRune(s, static_cast<rune>(u));
    s.push_back('\'');
  }
  bool zero = st.zero_;
  st.zero_ = false;
  pad(st, s);
  st.zero_ = zero;
}

// Works out the length of the result first, so that padding and digits can go straight to the
// output. Precision limits the input bytes, not the digits.
void fmt_sbx(State& st, std::string_view s, const char* digits) {
  int length = static_cast<int>(s.size());
  if (st.prec_ >= 0 && st.prec_ < length)
    length = st.prec_;
  int width = 2 * length;
  if (width > 0) {
    if (st.space_) {
      // With space and # each byte has its own prefix: three bytes need 6 digits, doubled to 12,
      // plus 2 gaps, which is the 14 characters of "0x01 0x02 0x03". With # alone one prefix
      // serves the whole text.
      if (st.sharp_)
        width *= 2;
      width += length - 1;
    } else if (st.sharp_) {
      width += 2;
    }
  } else {
    if (st.width_ >= 0)
      write_padding(st, st.width_);
    return;
  }
  if (st.width_ > width && !st.minus_)
    write_padding(st, st.width_ - width);
  std::string& out = *st.out_;
  if (st.sharp_) {
    out.push_back('0');
    out.push_back(digits[16]);
  }
  for (int i = 0; i < length; ++i) {
    if (st.space_ && i > 0) {
      out.push_back(' ');
      if (st.sharp_) {
        out.push_back('0');
        out.push_back(digits[16]);
      }
    }
    auto c = static_cast<unsigned char>(s[i]);
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
  if (st.width_ > width && st.minus_) {
    bool zero = st.zero_;
    st.zero_ = false;
    write_padding(st, st.width_ - width);
    st.zero_ = zero;
  }
}

void fmt_q(State& st, std::string_view s) {
  // The cut comes before quoting, so quotes and escapes don't count against the precision: %.2q of
  // hello is "he" in quotes.
  s = truncate(st, s);
  if (st.sharp_ && strconv::CanBackquote(s)) {
    std::string q = "`";
    q.append(s);
    q.push_back('`');
    pad(st, q);
    return;
  }
  if (st.width_ <= 0) {
    // No padding: quote straight into the output.
    if (st.plus_)
      strconv::AppendQuoteToASCII(*st.out_, s);
    else
      strconv::AppendQuote(*st.out_, s);
    return;
  }
  std::string q;
  if (st.plus_)
    strconv::AppendQuoteToASCII(q, s);
  else
    strconv::AppendQuote(q, s);
  pad(st, q);
}

// bits is the size of the operand's own type and decides which digits AppendFloat needs. prec is
// the verb's default and gives way to a precision from the format.
void fmt_float(State& st, double v, int bits, rune verb, int prec) {
  if (st.prec_ >= 0)
    prec = st.prec_;
  // A sign in front of every number, so that padding can go after it.
  std::string num = "+";
  strconv::AppendFloat(num, v, static_cast<char>(verb), prec, bits);
  // A negative number brings its own sign, so -1.5 makes "+-1.5" and off skips the added plus; 1.5
  // makes "+1.5" and off stays 0. Either way n starts with exactly one sign.
  size_t off = num[1] == '-' || num[1] == '+' ? 1 : 0;
  if (st.space_ && num[off] == '+' && !st.plus_)
    num[off] = ' ';
  std::string_view n(num.data() + off, num.size() - off);
  // Infinity and NaN can't be stretched with zeros, so they are padded with spaces. NaN drops the
  // added sign unless + or space asked for one; positive infinity keeps it and prints as +Inf.
  if (n[1] == 'I' || n[1] == 'N') {
    bool zero = st.zero_;
    st.zero_ = false;
    if (n[1] == 'N' && !st.space_ && !st.plus_)
      n.remove_prefix(1);
    pad(st, n);
    st.zero_ = zero;
    return;
  }
  if (st.plus_ || n[0] != '+') {
    // Zero padding goes between the sign and the digits.
    if (st.zero_ && !st.minus_ && st.width_ > static_cast<int>(n.size())) {
      st.out_->push_back(n[0]);
      write_padding(st, st.width_ - static_cast<int>(n.size()));
      st.out_->append(n.substr(1));
      return;
    }
    pad(st, n);
    return;
  }
  pad(st, n.substr(1));
}

void bad_verb(const Arg& arg, State& st, rune verb);

// arg is there for the bad-verb report. A caller that passes null must keep to the verbs of this
// switch, as any other would print nothing.
void fmt_string(State& st, std::string_view s, rune verb, bool sharp_v, const Arg* arg) {
  switch (verb) {
  case 'v':
    if (sharp_v)
      fmt_q(st, s);
    else
      pad(st, truncate(st, s));
    return;
  case 's':
    pad(st, truncate(st, s));
    return;
  case 'x':
    fmt_sbx(st, s, ldigits);
    return;
  case 'X':
    fmt_sbx(st, s, udigits);
    return;
  case 'q':
    fmt_q(st, s);
    return;
  }
  if (arg)
    bad_verb(*arg, st, verb);
}

void fmt_int_verb(State& st, const Arg& a, uint64_t v, bool is_signed, rune verb, bool sharp_v) {
  switch (verb) {
  case 'v':
    // Under %#v an unsigned 10 is 0xa, while a signed 10 stays decimal.
    if (sharp_v && !is_signed)
      fmt_0x64(st, v, true);
    else
      fmt_integer(st, v, 10, is_signed, verb, ldigits);
    return;
  case 'd':
    fmt_integer(st, v, 10, is_signed, verb, ldigits);
    return;
  case 'b':
    fmt_integer(st, v, 2, is_signed, verb, ldigits);
    return;
  case 'o':
  case 'O':
    fmt_integer(st, v, 8, is_signed, verb, ldigits);
    return;
  case 'x':
    fmt_integer(st, v, 16, is_signed, verb, ldigits);
    return;
  case 'X':
    fmt_integer(st, v, 16, is_signed, verb, udigits);
    return;
  case 'c':
    fmt_c(st, v);
    return;
  case 'q':
    fmt_qc(st, v);
    return;
  case 'U':
    fmt_unicode(st, v);
    return;
  }
  bad_verb(a, st, verb);
}

// Lists for %v, %d and unlisted verbs, one text for %s, %x, %X and %q. In a list, width and flags
// apply to each number: %3d of the bytes 1 and 2 gives [  1   2].
void fmt_bytes(State& st, const Arg& a, rune verb, bool sharp_v) {
  std::string_view s(static_cast<const char*>(a.p), a.n);
  switch (verb) {
  case 'v':
  case 'd':
    if (sharp_v) {
      st.out_->append(a.type);
      st.out_->push_back('{');
      for (size_t i = 0; i < s.size(); ++i) {
        if (i)
          st.out_->append(", ");
        fmt_0x64(st, static_cast<unsigned char>(s[i]), true);
      }
      st.out_->push_back('}');
    } else {
      st.out_->push_back('[');
      for (size_t i = 0; i < s.size(); ++i) {
        if (i)
          st.out_->push_back(' ');
        fmt_integer(st, static_cast<unsigned char>(s[i]), 10, false, verb, ldigits);
      }
      st.out_->push_back(']');
    }
    return;
  case 's':
  case 'x':
  case 'X':
  case 'q':
    fmt_string(st, s, verb, false, nullptr);
    return;
  }
  st.out_->push_back('[');
  for (size_t i = 0; i < s.size(); ++i) {
    if (i)
      st.out_->push_back(' ');
    // Each byte becomes a uint8 operand of its own, so an unknown verb is reported per element, as
    // in %!z(uint8=7).
    Arg e{};
    e.kind = Arg::Kind::Uint;
    e.u = static_cast<unsigned char>(s[i]);
    e.bits = 8;
    e.type = "uint8";
    fmt_int_verb(st, e, e.u, false, verb, false);
  }
  st.out_->push_back(']');
}

// Writes, for example, %!d(string=hi). The value is printed with 'v', which format_one accepts for
// all its built-in kinds, so the two functions don't call each other forever. Width and flags of
// the directive still apply to the value.
void bad_verb(const Arg& arg, State& st, rune verb) {
  std::string& out = *st.out_;
  out += "%!";
  utf8::AppendRune(out, verb);
  out.push_back('(');
  if (arg.kind == Arg::Kind::Nil && arg.type == "<nil>") {
    out += "<nil>";
  } else {
    out.append(arg.type);
    out.push_back('=');
    if (arg.kind == Arg::Kind::Error)
      pad(st, arg.err->Error());
    else
      format_one(arg, st, 'v', false);
  }
  out.push_back(')');
}

} // namespace

void print_methods(std::string_view error_text, bool has_error, std::string_view string_text,
                   bool has_string, const std::string* go_string, State& st, rune verb,
                   bool sharp_v, std::string_view type) {
  // A given go_string beats the other texts and is written as it stands, without width or
  // precision. Below, error text goes before string text, and sharp_v passes over both.
  if (go_string) {
    st.out_->append(*go_string);
    return;
  }
  bool text_verb = verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q';
  if (text_verb && (has_error || has_string) && !sharp_v) {
    fmt_string(st, has_error ? error_text : string_text, verb, false, nullptr);
    return;
  }
  // No method answers this verb, and the value's fields are not known here.
  std::string& out = *st.out_;
  if (verb == 'v') {
    out.append(type);
    out += "{}";
    return;
  }
  out += "%!";
  utf8::AppendRune(out, verb);
  out.push_back('(');
  out.append(type);
  out += ")";
}

// One list must be opened, separated and closed with the same sharp_v, to give either [1 2] or
// []int{1, 2}.
void format_list_open(State& st, bool sharp_v, std::string_view type) {
  if (sharp_v) {
    st.out_->append(type);
    st.out_->push_back('{');
  } else {
    st.out_->push_back('[');
  }
}

void format_list_separator(State& st, bool sharp_v) {
  st.out_->append(sharp_v ? ", " : " ");
}

void format_list_close(State& st, bool sharp_v) {
  st.out_->push_back(sharp_v ? '}' : ']');
}

void format_one(const Arg& a, State& st, rune verb, bool sharp_v) {
  switch (a.kind) {
  case Arg::Kind::Nil:
    // A nil that has a type prints <nil> under any verb reaching this point; an untyped one takes
    // just 'v', so %d gives %!d(<nil>).
    if (verb == 'v' || a.type != "<nil>")
      pad(st, "<nil>");
    else
      bad_verb(a, st, verb);
    return;
  case Arg::Kind::Bool:
    if (verb == 't' || verb == 'v')
      pad(st, a.b ? "true" : "false");
    else
      bad_verb(a, st, verb);
    return;
  case Arg::Kind::Int:
    fmt_int_verb(st, a, static_cast<uint64_t>(a.i), true, verb, sharp_v);
    return;
  case Arg::Kind::Uint:
    fmt_int_verb(st, a, a.u, false, verb, sharp_v);
    return;
  case Arg::Kind::Float:
    switch (verb) {
    case 'v':
      fmt_float(st, a.f, a.bits, 'g', -1);
      return;
    case 'g':
    case 'G':
      fmt_float(st, a.f, a.bits, verb, -1);
      return;
    case 'b':
    case 'x':
    case 'X':
      // Binary and hexadecimal float forms are printed as %g.
      fmt_float(st, a.f, a.bits, 'g', -1);
      return;
    case 'f':
    case 'e':
    case 'E':
      fmt_float(st, a.f, a.bits, verb, 6);
      return;
    case 'F':
      fmt_float(st, a.f, a.bits, 'f', 6);
      return;
    }
    bad_verb(a, st, verb);
    return;
  case Arg::Kind::String:
    fmt_string(st, std::string_view(static_cast<const char*>(a.p), a.n), verb, sharp_v, &a);
    return;
  case Arg::Kind::Bytes:
    fmt_bytes(st, a, verb, sharp_v);
    return;
  case Arg::Kind::Error:
    // sharp_v is not passed on, so %#v of an error prints its text without quotes.
    if (verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q')
      fmt_string(st, a.err->Error(), verb, false, &a);
    else
      bad_verb(a, st, verb);
    return;
  case Arg::Kind::Custom:
    a.custom(a.p, st, verb, sharp_v);
    return;
  case Arg::Kind::Pointer:
    if (verb == 'v' || verb == 'p') {
      // A null pointer is <nil> under %v but 0x0 under %p. For pointers # removes the 0x; %#v
      // still shows it, since run has cleared sharp_ by then.
      if (a.u == 0 && verb == 'v') {
        pad(st, "<nil>");
        return;
      }
      fmt_0x64(st, a.u, !st.sharp_);
      return;
    }
    fmt_int_verb(st, a, a.u, false, verb, false);
    return;
  }
}

namespace {

// Prints one operand for a verb; %T and %p come first, as they ignore the value's methods.
void print_arg(const Arg& a, State& st, rune verb, bool sharp_v, bool wrap) {
  if (verb == 'T') {
    pad(st, truncate(st, a.type));
    return;
  }
  if (verb == 'p') {
    if (a.kind == Arg::Kind::Pointer || a.kind == Arg::Kind::Custom) {
      fmt_0x64(st, a.kind == Arg::Kind::Pointer ? a.u : reinterpret_cast<uintptr_t>(a.p),
               !st.sharp_);
    } else {
      bad_verb(a, st, verb);
    }
    return;
  }
  if (verb == 'w') {
    // %w needs both errorf, which sets wrap, and an error operand. It then prints as %v.
    if (!wrap || a.kind != Arg::Kind::Error) {
      bad_verb(a, st, verb);
      return;
    }
    verb = 'v';
  }
  format_one(a, st, verb, sharp_v);
}

// Moves *i past the digits it reads. Without digits it returns false and sets *num to 0.
bool parse_num(std::string_view f, size_t* i, int* num) {
  bool present = false;
  int n = 0;
  while (*i < f.size() && f[*i] >= '0' && f[*i] <= '9') {
    // Tested before the multiplication, so n grows to 10000009 at most and can't overflow an int.
    // On this path *num is not written.
    if (n > 1000000) {
      // Absurdly large: the rest of the format is taken as this number, which is absent.
      *i = f.size();
      return false;
    }
    n = n * 10 + (f[*i] - '0');
    present = true;
    ++*i;
  }
  *num = n;
  return present;
}

// State of one pass over a format. wrapped holds the operand index of each %w. reordered stays set
// after the first explicit index, while good_arg_num starts afresh with each directive.
struct printer {
  std::string& out;
  std::span<const Arg> args;
  bool wrap;
  std::vector<size_t> wrapped;
  bool reordered = false;
  bool good_arg_num = true;

  // An explicit "[n]" operand index at f[*i]; updates arg_num.
  bool arg_number(size_t* arg_num, std::string_view f, size_t* i) {
    if (*i >= f.size() || f[*i] != '[')
      return false;
    reordered = true;
    size_t j = *i + 1;
    int n = 0;
    size_t close = f.find(']', j);
    if (close == std::string_view::npos) {
      good_arg_num = false;
      *i = f.size();
      return false;
    }
    bool ok = parse_num(f, &j, &n) && j == close;
    *i = close + 1;
    // Operands count from 1 in the format and from 0 in args, so [2] sets arg_num to 1. A bad
    // number leaves arg_num alone and spoils the directive, yet returns true because an index was
    // read.
    if (!ok || n < 1 || static_cast<size_t>(n) > args.size()) {
      good_arg_num = false;
      return true;
    }
    *arg_num = static_cast<size_t>(n - 1);
    return true;
  }

  // An operand of the wrong kind or size is still used up, which keeps later ones in step: "%*d"
  // with "x" and 5 gives %!(BADWIDTH)5.
  bool int_from_arg(size_t* arg_num, int* value) {
    if (*arg_num >= args.size())
      return false;
    const Arg& a = args[*arg_num];
    ++*arg_num;
    int64_t v;
    if (a.kind == Arg::Kind::Int)
      v = a.i;
    else if (a.kind == Arg::Kind::Uint && a.u <= INT64_MAX)
      v = static_cast<int64_t>(a.u);
    else
      return false;
    if (v > 1000000 || v < -1000000)
      return false;
    *value = static_cast<int>(v);
    return true;
  }

  void run(std::string_view f) {
    size_t arg_num = 0;
    size_t end = f.size();
    State st;
    st.out_ = &out;
    for (size_t i = 0; i < end;) {
      good_arg_num = true;
      size_t lasti = i;
      while (i < end && f[i] != '%')
        ++i;
      if (i > lasti)
        out.append(f.data() + lasti, i - lasti);
      if (i >= end)
        break;
      ++i;
      st.width_ = st.prec_ = -1;
      st.plus_ = st.minus_ = st.sharp_ = st.space_ = st.zero_ = st.plus_v_ = false;
      bool simple_done = false;
      for (; i < end; ++i) {
        char c = f[i];
        if (c == '#') {
          st.sharp_ = true;
        } else if (c == '0') {
          // Left alignment wins over zeros in either order: a 0 after - is ignored, and - clears
          // an earlier 0.
          st.zero_ = !st.minus_;
        } else if (c == '+') {
          st.plus_ = true;
        } else if (c == '-') {
          st.minus_ = true;
          st.zero_ = false;
        } else if (c == ' ') {
          st.space_ = true;
        } else {
          // A lowercase letter right after the flags is a verb without index, width or precision,
          // so the longer parse below can be skipped. With no operand left that parse runs and
          // reports MISSING.
          if (c >= 'a' && c <= 'z' && arg_num < args.size()) {
            const Arg& a = args[arg_num];
            // The common cases without flags go straight to the output.
            if (c == 's' && a.kind == Arg::Kind::String && !st.sharp_ && !st.minus_ && !st.zero_ &&
                !st.plus_ && !st.space_) {
              out.append(static_cast<const char*>(a.p), a.n);
            } else if (c == 'd' && a.kind == Arg::Kind::Int && !st.zero_ && !st.minus_ &&
                       !st.plus_ && !st.space_) {
              strconv::AppendInt(out, a.i, 10);
            } else {
              bool sharp_v = false;
              if (c == 'w')
                wrapped.push_back(arg_num);
              // For these verbs # and + choose a form for the whole value. Left in plus_, the + of
              // %+v would put a sign before each number.
              if (c == 'v' || c == 'w') {
                sharp_v = st.sharp_;
                st.plus_v_ = st.plus_;
                st.sharp_ = false;
                st.plus_ = false;
              }
              print_arg(a, st, c, sharp_v, wrap);
            }
            ++arg_num;
            ++i;
            simple_done = true;
          }
          break;
        }
      }
      if (simple_done)
        continue;

      // after_index is true while an index waits for its * or verb. A number or dot in between
      // spoils the directive: %[1]5d gives %!d(BADINDEX).
      bool after_index = arg_number(&arg_num, f, &i);
      if (i < end && f[i] == '*') {
        ++i;
        int w;
        if (!int_from_arg(&arg_num, &w)) {
          out += "%!(BADWIDTH)";
        } else {
          st.width_ = w;
          // A width operand of -5 acts as width 5 with the - flag.
          if (w < 0) {
            st.width_ = -w;
            st.minus_ = true;
            st.zero_ = false;
          }
        }
        after_index = false;
      } else {
        int w;
        if (parse_num(f, &i, &w)) {
          st.width_ = w;
          if (after_index)
            good_arg_num = false;
        }
      }
      if (i + 1 < end && f[i] == '.') {
        ++i;
        if (after_index)
          good_arg_num = false;
        after_index = arg_number(&arg_num, f, &i);
        if (i < end && f[i] == '*') {
          ++i;
          int p;
          if (!int_from_arg(&arg_num, &p)) {
            out += "%!(BADPREC)";
          } else {
            st.prec_ = p < 0 ? -1 : p;
          }
          after_index = false;
        } else {
          int p;
          // A dot without digits means precision 0, so %.f prints no decimals.
          st.prec_ = parse_num(f, &i, &p) ? p : 0;
        }
      }
      if (!after_index)
        after_index = arg_number(&arg_num, f, &i);
      if (i >= end) {
        out += "%!(NOVERB)";
        break;
      }
      rune verb = static_cast<unsigned char>(f[i]);
      int size = 1;
      if (verb >= utf8::RuneSelf) {
        utf8::Decoded d = utf8::DecodeRuneInString(f.substr(i));
        verb = d.r;
        size = d.size;
      }
      i += size;
      // Comes before the operand checks, so %% works when operands have run out, and it uses none.
      if (verb == '%') {
        out.push_back('%');
      } else if (!good_arg_num) {
        out += "%!";
        utf8::AppendRune(out, verb);
        out += "(BADINDEX)";
      } else if (arg_num >= args.size()) {
        out += "%!";
        utf8::AppendRune(out, verb);
        out += "(MISSING)";
      } else {
        bool sharp_v = false;
        if (verb == 'w')
          wrapped.push_back(arg_num);
        if (verb == 'v' || verb == 'w') {
          sharp_v = st.sharp_;
          st.plus_v_ = st.plus_;
          st.sharp_ = false;
          st.plus_ = false;
        }
        print_arg(args[arg_num], st, verb, sharp_v, wrap);
        ++arg_num;
      }
    }
    // An explicit index may skip operands on purpose, so leftovers are reported only without one:
    // "%d" with 1 and 2 gives 1%!(EXTRA int=2). The reset keeps the last directive's width and
    // flags out of this list.
    if (!reordered && arg_num < args.size()) {
      st.width_ = st.prec_ = -1;
      st.plus_ = st.minus_ = st.sharp_ = st.space_ = st.zero_ = st.plus_v_ = false;
      out += "%!(EXTRA ";
      for (size_t k = arg_num; k < args.size(); ++k) {
        if (k > arg_num)
          out += ", ";
        const Arg& a = args[k];
        if (a.kind == Arg::Kind::Nil && a.type == "<nil>") {
          out += "<nil>";
        } else {
          out.append(a.type);
          out.push_back('=');
          print_arg(a, st, 'v', false, false);
        }
      }
      out.push_back(')');
    }
  }
};

class wrapError final : public ErrorValue {
public:
  wrapError(std::string msg, error err) : msg_(std::move(msg)), err_(std::move(err)) {}
  std::string Error() const override { return msg_; }
  std::string_view TypeName() const override { return "*fmt.wrapError"; }
  std::vector<error> Unwraps() const override { return {err_}; }

private:
  std::string msg_;
  error err_;
};

// Made for two or more %w. errs_ may be shorter than their number, even empty, as errorf drops
// repeats and operands that give no error.
class wrapErrors final : public ErrorValue {
public:
  wrapErrors(std::string msg, std::vector<error> errs)
      : msg_(std::move(msg)), errs_(std::move(errs)) {}
  std::string Error() const override { return msg_; }
  std::string_view TypeName() const override { return "*fmt.wrapErrors"; }
  std::vector<error> Unwraps() const override { return errs_; }

private:
  std::string msg_;
  std::vector<error> errs_;
};

} // namespace

void format(std::string& out, std::string_view f, std::span<const Arg> args) {
  // One allocation for the usual message: the format, the strings and room for numbers.
  size_t size = out.size() + f.size();
  for (const Arg& a : args)
    size += a.kind == Arg::Kind::String ? a.n + 2 : 24;
  out.reserve(size);
  printer p{out, args, false, {}};
  p.run(f);
}

void print(std::string& out, std::span<const Arg> args, bool line) {
  State st;
  st.out_ = &out;
  bool prev_string = false;
  for (size_t k = 0; k < args.size(); ++k) {
    bool is_string = args[k].kind == Arg::Kind::String;
    // Without line, a space goes between two operands if neither is a string: "a", 1, 2, "b" gives
    // a1 2b.
    if (k > 0 && (line || (!is_string && !prev_string)))
      out.push_back(' ');
    print_arg(args[k], st, 'v', false, false);
    prev_string = is_string;
  }
  if (line)
    out.push_back('\n');
}

error errorf(std::string_view f, std::span<const Arg> args) {
  std::string text;
  printer p{text, args, true, {}};
  p.run(f);
  auto error_at = [&](size_t k) -> error {
    return args[k].kind == Arg::Kind::Error ? *static_cast<const error*>(args[k].p) : nullptr;
  };
  if (p.wrapped.empty())
    return errors::New(std::move(text));
  if (p.wrapped.size() == 1)
    return MakeError<wrapError>(std::move(text), error_at(p.wrapped[0]));
  // Explicit indexes can name operands out of order or twice. Sorting restores operand order and
  // brings repeats together for the test below: 2, 0, 2 yields the errors of 0 and 2.
  std::sort(p.wrapped.begin(), p.wrapped.end());
  std::vector<error> errs;
  for (size_t k = 0; k < p.wrapped.size(); ++k) {
    if (k > 0 && p.wrapped[k - 1] == p.wrapped[k])
      continue;
    if (error e = error_at(p.wrapped[k]))
      errs.push_back(e);
  }
  return MakeError<wrapErrors>(std::move(text), std::move(errs));
}

} // namespace detail
} // namespace golib::fmt
