// Integer, boolean and floating-point parsing and formatting with Go's syntax and errors.
#include "golib/strconv/strconv.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace golib::strconv {

// Integer parsing tells these two apart with errors::Is: a syntax error ends the parse with 0,
// while a range error still comes with the nearest limit as its value.
const error ErrSyntax = errors::New("invalid syntax");
const error ErrRange = errors::New("value out of range");

std::string NumError::Error() const {
  return "strconv." + Func + ": parsing " + Quote(Num) + ": " + Err.Error();
}

namespace {

error num_error(std::string_view func, std::string_view num, error err) {
  return MakeError<NumError>(std::string(func), std::string(num), std::move(err));
}

// Setting bit 0x20 folds ASCII letters; it also changes other characters, such as '_' to 0x7F, so
// the result is good only for comparing with letters.
char lower(char c) {
  return static_cast<char>(c | 0x20);
}

// Underscores must separate digits (a base prefix counts as a digit).
bool underscore_ok(std::string_view s) {
  // saw holds the kind of the last character: '^' for the start, '0' for a digit or base prefix,
  // '_' for an underscore and '!' for anything else. An underscore needs '0' before it and a digit
  // after it, so "1_000" and "0x_1" pass while "_1", "1__0" and "1_" fail.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+'))
    s = s.substr(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0')
        return false;
      saw = '_';
      continue;
    }
    if (saw == '_')
      return false;
    saw = '!';
  }
  return saw != '_';
}

Result<uint64_t> parse_uint(std::string_view s, int base, int bitSize, std::string_view func) {
  if (s.empty())
    return {0, num_error(func, s, ErrSyntax)};
  bool base0 = base == 0;
  // Errors quote s0, the text with its prefix, and underscore_ok needs that prefix too.
  std::string_view s0 = s;
  if (base == 0) {
    base = 10;
    if (s[0] == '0') {
      // The prefix counts only when something follows it: a bare "0x" goes to the octal branch,
      // where 'x' has the value 33 and is refused as a digit. "0" alone leaves an empty rest and
      // yields 0.
      if (s.size() >= 3 && lower(s[1]) == 'b') {
        base = 2;
        s = s.substr(2);
      } else if (s.size() >= 3 && lower(s[1]) == 'o') {
        base = 8;
        s = s.substr(2);
      } else if (s.size() >= 3 && lower(s[1]) == 'x') {
        base = 16;
        s = s.substr(2);
      } else {
        base = 8;
        s = s.substr(1);
      }
    }
  } else if (base < 2 || base > 36) {
    return {0, num_error(func, s0, errors::New("invalid base " + Itoa(base)))};
  }
  if (bitSize == 0)
    bitSize = 64;
  else if (bitSize < 0 || bitSize > 64)
    return {0, num_error(func, s0, errors::New("invalid bit size " + Itoa(bitSize)))};
  // The smallest n for which n * base overflows 64 bits; in base 10 it is 1844674407370955162. The
  // loop tests it before multiplying, as a wrapped product could look valid afterwards.
  uint64_t cutoff = UINT64_MAX / static_cast<uint64_t>(base) + 1;
  uint64_t max_val = bitSize == 64 ? UINT64_MAX : (uint64_t{1} << bitSize) - 1;
  bool underscores = false;
  uint64_t n = 0;
  for (char c : s) {
    int d;
    if (c == '_' && base0) {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = lower(c) - 'a' + 10;
    } else {
      return {0, num_error(func, s0, ErrSyntax)};
    }
    if (d >= base)
      return {0, num_error(func, s0, ErrSyntax)};
    if (n >= cutoff)
      return {max_val, num_error(func, s0, ErrRange)};
    n *= static_cast<uint64_t>(base);
    uint64_t n1 = n + static_cast<uint64_t>(d);
    // n1 < n catches the addition wrapping past 64 bits, n1 > max_val a narrower bitSize: for 8
    // bits "256" reaches 25 * 10 + 6 and returns 255 with ErrRange.
    if (n1 < n || n1 > max_val)
      return {max_val, num_error(func, s0, ErrRange)};
    n = n1;
  }
  if (underscores && !underscore_ok(s0))
    return {0, num_error(func, s0, ErrSyntax)};
  return {n, nullptr};
}

Result<int64_t> parse_int(std::string_view s, int base, int bitSize, std::string_view func) {
  if (s.empty())
    return {0, num_error(func, s, ErrSyntax)};
  std::string_view s0 = s;
  bool neg = false;
  if (s[0] == '+') {
    s = s.substr(1);
  } else if (s[0] == '-') {
    neg = true;
    s = s.substr(1);
  }
  Result<uint64_t> u = parse_uint(s, base, bitSize, func);
  // A range error is let through because its value, the largest for bitSize, lies over the signed
  // limits below and is clamped there. Other errors are wrapped anew so that they quote the sign:
  // "-1x" rather than "1x".
  if (u.err && !errors::Is(u.err, ErrRange)) {
    std::shared_ptr<const NumError> ne;
    errors::As(u.err, &ne);
    return {0, num_error(func, s0, ne ? ne->Err : u.err)};
  }
  if (bitSize == 0)
    bitSize = 64;
  // parse_uint has already refused a bitSize outside 0 to 64, so the shift is in range. For 8 bits
  // cutoff is 128: "128" gives 127 with ErrRange, while "-128" is accepted because the negative
  // side reaches one further.
  uint64_t cutoff = uint64_t{1} << (bitSize - 1);
  if (!neg && u.value >= cutoff)
    return {static_cast<int64_t>(cutoff - 1), num_error(func, s0, ErrRange)};
  if (neg && u.value > cutoff)
    return {static_cast<int64_t>(-cutoff), num_error(func, s0, ErrRange)};
  int64_t n = static_cast<int64_t>(neg ? -u.value : u.value);
  return {n, nullptr};
}

} // namespace

Result<uint64_t> ParseUint(std::string_view s, int base, int bitSize) {
  return parse_uint(s, base, bitSize, "ParseUint");
}

Result<int64_t> ParseInt(std::string_view s, int base, int bitSize) {
  return parse_int(s, base, bitSize, "ParseInt");
}

Result<int64_t> Atoi(std::string_view s) {
  return parse_int(s, 10, 0, "Atoi");
}

Result<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "true" || s == "TRUE" || s == "True")
    return {true, nullptr};
  if (s == "0" || s == "f" || s == "F" || s == "false" || s == "FALSE" || s == "False")
    return {false, nullptr};
  return {false, num_error("ParseBool", s, ErrSyntax)};
}

namespace {

bool equal_fold_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i]))
      return false;
  return true;
}

// Checks Go's floating-point syntax and copies s without underscores into *clean.
bool float_syntax(std::string_view s, std::string* clean) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  // A hexadecimal mantissa takes a to f as digits, so its exponent is marked by 'p', and that
  // exponent is required: "0x1p4" passes and "0x1" does not.
  bool hex = s.size() >= i + 2 && s[i] == '0' && lower(s[i + 1]) == 'x';
  size_t start = hex ? i + 2 : i;
  bool digits = false, dot = false, exp = false, underscores = false;
  size_t j = start;
  for (; j < s.size(); ++j) {
    char c = s[j];
    if (c == '_') {
      underscores = true;
      continue;
    }
    if (c == '.') {
      if (dot)
        return false;
      dot = true;
      continue;
    }
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      digits = true;
      continue;
    }
    break;
  }
  if (!digits)
    return false;
  if (j < s.size() && lower(s[j]) == (hex ? 'p' : 'e')) {
    ++j;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
      ++j;
    size_t e = j;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '_')) {
      underscores |= s[j] == '_';
      ++j;
    }
    if (j == e)
      return false;
    exp = true;
  }
  if (j != s.size() || (hex && !exp))
    return false;
  if (underscores && !underscore_ok(s))
    return false;
  clean->clear();
  for (char c : s)
    if (c != '_')
      clean->push_back(c);
  return true;
}

} // namespace

Result<double> ParseFloat(std::string_view s, int bitSize) {
  std::string_view body = s;
  bool neg = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    neg = body[0] == '-';
    body = body.substr(1);
  }
  if (equal_fold_ascii(body, "inf") || equal_fold_ascii(body, "infinity"))
    return {neg ? -HUGE_VAL : HUGE_VAL, nullptr};
  // The size test refuses a signed nan, which then fails float_syntax.
  if (equal_fold_ascii(body, "nan") && body.size() == s.size())
    return {std::nan(""), nullptr};
  std::string clean;
  // strtod alone would skip leading spaces and stop quietly at trailing text, and it knows no
  // underscores; float_syntax settles the syntax first and hands over a copy without them.
  if (!float_syntax(s, &clean))
    return {0, num_error("ParseFloat", s, ErrSyntax)};
  // strtod sets errno on failure but does not clear it on success. It may also report ERANGE for a
  // result too small to represent, so only an infinite result counts as overflow.
  errno = 0;
  double v = std::strtod(clean.c_str(), nullptr);
  bool overflow = errno == ERANGE && std::isinf(v);
  if (bitSize == 32) {
    // Rounds from the exact decimal value, not through the double.
    errno = 0;
    float f = std::strtof(clean.c_str(), nullptr);
    overflow = errno == ERANGE && std::isinf(f);
    v = f;
  }
  if (overflow)
    return {v, num_error("ParseFloat", s, ErrRange)};
  return {v, nullptr};
}

void AppendUint(std::string& out, uint64_t u, int base) {
  char buf[65];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, u, base);
  out.append(buf, r.ptr);
}

void AppendInt(std::string& out, int64_t i, int base) {
  if (i < 0) {
    out.push_back('-');
    // Negating as unsigned is defined for the lowest int64_t too, giving 9223372036854775808.
    AppendUint(out, -static_cast<uint64_t>(i), base);
  } else {
    AppendUint(out, static_cast<uint64_t>(i), base);
  }
}

std::string FormatUint(uint64_t u, int base) {
  std::string out;
  AppendUint(out, u, base);
  return out;
}

std::string FormatInt(int64_t i, int base) {
  std::string out;
  AppendInt(out, i, base);
  return out;
}

std::string Itoa(int64_t i) {
  return FormatInt(i, 10);
}

std::string FormatBool(bool b) {
  return b ? "true" : "false";
}

namespace {

// Decimal digits d (no leading or trailing zeros; empty for zero) with the decimal point
// after dp digits.
struct decimal_digits {
  char d[800];
  int nd = 0;
  int dp = 0;
};

// Parses "D.DDDDe±X" as printed by to_chars or %e into digits, dropping trailing zeros.
void scientific_to_digits(const char* text, decimal_digits* out) {
  // "1.2300e+02" gives the digits 12300, trimmed to 123, and its exponent 2 gives dp = 3: the
  // point follows the third digit. A minus sign is passed over like the point, so the formatters
  // take the sign as a separate argument.
  int nd = 0;
  const char* p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9')
      out->d[nd++] = *p;
  int exp = *p == 'e' ? std::atoi(p + 1) : 0;
  int lead = 0;
  while (lead < nd && out->d[lead] == '0')
    ++lead;
  if (lead == nd) {
    out->nd = out->dp = 0;
    return;
  }
  while (nd > lead && out->d[nd - 1] == '0')
    --nd;
  out->nd = nd; // the first digit is not zero for finite non-zero values
  out->dp = exp + 1;
}

void shortest_digits(double v, int bitSize, decimal_digits* out) {
  char buf[64];
  // For 32 bits the value is narrowed first, so the digits are the fewest that identify the float:
  // 0.1f gives 1e-01, not the longer digits of its double.
  std::to_chars_result r =
      bitSize == 32 ? std::to_chars(buf, buf + sizeof buf - 1, static_cast<float>(v),
                                    std::chars_format::scientific)
                    : std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
  *r.ptr = '\0';
  scientific_to_digits(buf, out);
}

// v rounded to n significant digits (n >= 1), rounding the exact binary value.
void rounded_digits(double v, int n, decimal_digits* out) {
  // The limit keeps the text of snprintf within buf and the digits within d; format_e and format_f
  // write zeros for places past nd.
  if (n > 760)
    n = 760;
  char buf[800];
  std::snprintf(buf, sizeof buf, "%.*e", n - 1, v);
  scientific_to_digits(buf, out);
}

void format_e(std::string& out, bool neg, const decimal_digits& g, int prec, char fmt) {
  if (neg)
    out.push_back('-');
  out.push_back(g.nd ? g.d[0] : '0');
  if (prec > 0) {
    out.push_back('.');
    int i = 1;
    int m = std::min(g.nd, prec + 1);
    if (i < m) {
      out.append(g.d + i, m - i);
      i = m;
    }
    for (; i <= prec; ++i)
      out.push_back('0');
  }
  out.push_back(fmt);
  int exp = g.nd ? g.dp - 1 : 0;
  out.push_back(exp < 0 ? '-' : '+');
  if (exp < 0)
    exp = -exp;
  if (exp < 10)
    out.push_back('0');
  AppendUint(out, static_cast<uint64_t>(exp), 10);
}

void format_f(std::string& out, bool neg, const decimal_digits& g, int prec) {
  if (neg)
    out.push_back('-');
  if (g.dp > 0) {
    int m = std::min(g.nd, g.dp);
    out.append(g.d, m);
    for (; m < g.dp; ++m)
      out.push_back('0');
  } else {
    out.push_back('0');
  }
  if (prec > 0) {
    out.push_back('.');
    for (int i = 1; i <= prec; ++i) {
      // Index of the digit for the i-th decimal place. For 0.05 the only digit is 5 and dp is -1,
      // so j is -1 (a zero) and then 0 (the 5).
      int j = g.dp + i - 1;
      out.push_back(j >= 0 && j < g.nd ? g.d[j] : '0');
    }
  }
}

} // namespace

void AppendFloat(std::string& out, double v, char fmt, int prec, int bitSize) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-Inf" : "+Inf";
    return;
  }
  // signbit is true for negative zero as well, which v < 0 would miss.
  bool neg = std::signbit(v);
  if (fmt == 'f' && prec >= 0) {
    // The C library rounds the exact binary value as Go does.
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%.*f", prec, v);
    // Text that does not fit goes on to the digit-based path: 1e300 with 100 decimals needs 402
    // characters.
    if (n >= 0 && static_cast<size_t>(n) < sizeof buf) {
      out.append(buf, n);
      return;
    }
  }
  decimal_digits g;
  bool shortest = prec < 0;
  // Without a given precision, prec becomes just enough to show each digit: 123.45 has nd 5 and dp
  // 3, so 'e' gets 4 decimals and 'f' gets 2.
  if (shortest) {
    shortest_digits(v, bitSize, &g);
    switch (fmt) {
    case 'e':
    case 'E':
      prec = std::max(g.nd - 1, 0);
      break;
    case 'f':
      prec = std::max(g.nd - g.dp, 0);
      break;
    case 'g':
    case 'G':
      prec = g.nd;
      break;
    }
  } else {
    switch (fmt) {
    case 'e':
    case 'E':
      rounded_digits(v, prec + 1, &g);
      break;
    case 'f': {
      // Precision past the buffer above: digits to the point and prec after it.
      decimal_digits whole;
      shortest_digits(v, bitSize, &whole);
      rounded_digits(v, std::max(1, whole.dp + prec), &g);
      break;
    }
    case 'g':
    case 'G':
      if (prec == 0)
        prec = 1;
      rounded_digits(v, prec, &g);
      break;
    }
  }
  switch (fmt) {
  case 'e':
  case 'E':
    format_e(out, neg, g, prec, fmt);
    return;
  case 'f':
    format_f(out, neg, g, prec);
    return;
  case 'g':
  case 'G': {
    int eprec = prec;
    if (eprec > g.nd && g.nd >= g.dp)
      eprec = g.nd;
    // The shortest form switches to an exponent from 1e+06 on: 100000 has exp 5 and is written in
    // full, 1000000 has exp 6.
    if (shortest)
      eprec = 6;
    int exp = g.dp - 1;
    if (g.nd == 0)
      exp = 0;
    if (exp < -4 || exp >= eprec) {
      if (prec > g.nd)
        prec = g.nd;
      format_e(out, neg, g, prec - 1, fmt == 'g' ? 'e' : 'E');
      return;
    }
    // 12.5 with prec 10 has nd 3 and dp 2, so prec drops to 3 and one decimal is written, without
    // trailing zeros.
    if (prec > g.dp)
      prec = g.nd;
    format_f(out, neg, g, std::max(prec - g.dp, 0));
    return;
  }
  }
  out.push_back('%');
  out.push_back(fmt);
}

std::string FormatFloat(double f, char fmt, int prec, int bitSize) {
  std::string out;
  AppendFloat(out, f, fmt, prec, bitSize);
  return out;
}

} // namespace golib::strconv
