// Numbers in expressions (classification and value of NUMBER tokens) and the user-defined
// literal kinds.
#include "libpp/if-expressions.h"

#include <cstring>

#include "libpp/errors.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libutil/char_class.h"

// ---- User-defined literal kinds ----

namespace {

// The conversions below are plain arithmetic on token kinds: a character kind and its user-defined
// form lie 14 apart, a string kind and its form 13 apart. The static_assert checks this for the
// first kind of each range only, so the kinds inside a range must keep the same order in both
// forms.
constexpr uint8_t char_first = kind_byte(tk::CHAR);
constexpr uint8_t char_last = kind_byte(tk::UTF8CHAR);
constexpr uint8_t string_first = kind_byte(tk::STRING);
constexpr uint8_t string_last = kind_byte(tk::UTF8STRING);
constexpr uint8_t char_userdef_first = kind_byte(tk::CHAR_USERDEF);
constexpr uint8_t string_userdef_first = kind_byte(tk::STRING_USERDEF);
static_assert(char_userdef_first == char_first + 14 && string_userdef_first == string_first + 13);

} // namespace

// A kind outside the character range comes back unchanged, so a caller can tell that nothing was
// converted by comparing the result with its argument.
uint8_t cpp_char_kind_to_userdef(uint8_t kind) {
  return kind >= char_first && kind <= char_last ? static_cast<uint8_t>(kind + 14) : kind;
}
uint8_t cpp_string_kind_to_userdef(uint8_t kind) {
  return kind >= string_first && kind <= string_last ? static_cast<uint8_t>(kind + 13) : kind;
}
// The upper limit is written as first + 4, so it has to change along with the enumeration if a
// character kind is added.
bool cpp_is_userdef_char_kind(uint8_t kind) {
  return kind >= char_userdef_first && kind <= char_userdef_first + 4;
}
bool cpp_is_userdef_string_kind(uint8_t kind) {
  return kind >= string_userdef_first && kind <= string_userdef_first + 4;
}
uint8_t cpp_userdef_char_kind_base(uint8_t kind) {
  return cpp_is_userdef_char_kind(kind) ? static_cast<uint8_t>(kind - 14) : kind;
}
uint8_t cpp_userdef_string_kind_base(uint8_t kind) {
  return cpp_is_userdef_string_kind(kind) ? static_cast<uint8_t>(kind - 13) : kind;
}

// Returns the start of the suffix inside the token's own spelling; nothing is copied. For u8"ab"_x
// the first quote is at index 2 and the last one at index 5, so the result points at index 6, the
// underscore. A token without a quote gives the end of the text, an empty suffix.
const uint8_t* cpp_userdef_suffix_of(const cpp_lexeme* token) {
  const uint8_t* text = token->value.text.text;
  const uint8_t* end = text + token->value.text.length;
  const uint8_t* quote = text;
  while (quote < end && *quote != '\'' && *quote != '"')
    ++quote;
  if (quote == end)
    return end;
  // Searching from the end passes over quotes inside the literal. The loop needs no lower limit
  // because it stops at the opening quote at the latest.
  const uint8_t* last = end;
  while (last[-1] != *quote)
    --last;
  return last;
}

// ---- Suffixes ----

namespace {

bool is_hex(uint8_t c) {
  return char_has_class(c, cc_xdigit);
}

// Turns the letters after a floating number into flags, where 0 means that the suffix is not
// valid. An empty suffix is valid and gives NUMF_NO_SUFFIX. The special spellings are tried first,
// then a general scan counts letters and rejects bad combinations.
number_class float_suffix(const cpp_option_set& o, const uint8_t* s, size_t n) {
  if (n == 2 && (s[0] == 'd' || s[0] == 'D')) {
    bool lower = s[0] == 'd';
    uint8_t c = s[1];
    uint8_t folded = static_cast<uint8_t>(c | 0x20);
    if (folded == 'f' || folded == 'd' || folded == 'l') {
      // Both letters must have the same case: "df" and "DF" are accepted, "dF" is not.
      bool c_lower = c >= 'a';
      if (c_lower != lower)
        return 0;
      return NUMF_DECFLOAT | (folded == 'f'   ? NUMF_SMALL
                              : folded == 'd' ? NUMF_MEDIUM
                                              : NUMF_LARGE);
    }
  }
  // Fixed-point suffixes are read from both ends: the last letter picks the category, an optional
  // leading u makes it unsigned, and what lies between gives the width. For "ullk", n is 4 and i
  // is 1, so rest is 2 and the pair "ll" gives NUMF_LARGE.
  if (o.extra_number_suffixes && n != 0) {
    uint8_t last = s[n - 1];
    number_class kind = 0;
    if (last == 'k' || last == 'K')
      kind = NUMF_ACCUM;
    else if (last == 'r' || last == 'R')
      kind = NUMF_FRACT;
    if (kind != 0) {
      size_t i = 0;
      if (s[i] == 'u' || s[i] == 'U') {
        kind |= NUMF_UNSIGNED;
        ++i;
      }
      size_t rest = n - 1 - i;
      if (rest == 1 && (s[i] == 'h' || s[i] == 'H'))
        kind |= NUMF_SMALL;
      else if (rest == 1 && (s[i] == 'l' || s[i] == 'L'))
        kind |= NUMF_MEDIUM;
      else if (rest == 2 && ((s[i] == 'l' && s[i + 1] == 'l') || (s[i] == 'L' && s[i + 1] == 'L')))
        kind |= NUMF_LARGE;
      else if (rest != 0)
        return 0;
      return kind;
    }
  }
  if (n == 0)
    return NUMF_NO_SUFFIX;
  // These spellings exist only outside C++. They must be handled before the general scan, which
  // would count the d and then reject the digits.
  if (!o.is_cxx && (s[0] == 'd' || s[0] == 'D')) {
    if (n == 3 && s[1] == '3' && s[2] == '2')
      return NUMF_DECFLOAT | NUMF_SMALL;
    if (n == 3 && s[1] == '6' && s[2] == '4')
      return NUMF_DECFLOAT | NUMF_MEDIUM;
    if (n == 4 && s[1] == '1' && s[2] == '2' && s[3] == '8')
      return NUMF_DECFLOAT | NUMF_LARGE;
    if (n == 4 && s[1] == '6' && s[2] == '4' && s[3] == 'x')
      return NUMF_DECFLOAT | NUMF_FLOATNX;
  }
  // The scan only counts what it sees, so letters may come in either order, as in "fi" and "if".
  // The checks after the loop decide which counts are allowed together.
  unsigned f = 0, d = 0, l = 0, w = 0, q = 0, i = 0, fn = 0, fnx = 0, bf16 = 0;
  unsigned value = 0;
  for (size_t k = 0; k < n;) {
    uint8_t c = s[k];
    // An f followed by a nonzero digit starts a width such as f64 or f128x. A second one is not
    // read as a width: its f is counted as a plain letter and its digits then fail in the switch.
    if ((c == 'f' || c == 'F') && k + 1 < n && s[k + 1] >= '1' && s[k + 1] <= '9' && fn == 0 &&
        fnx == 0) {
      ++k;
      // Reading stops once the value reaches 240, so it can never exceed 2399 and cannot overflow.
      // Digits left over are rejected by the switch, and "f1024" is read in full but fails the
      // limit below.
      while (k < n && is_digit_char(s[k]) && value < 240) {
        value = value * 10 + static_cast<unsigned>(s[k] - '0');
        ++k;
      }
      if (k < n && s[k] == 'x') {
        ++fnx;
        ++k;
      } else {
        ++fn;
      }
      continue;
    }
    if ((c == 'b' || c == 'B') && n - k >= 4 &&
        (std::memcmp(s + k, "bf16", 4) == 0 || std::memcmp(s + k, "BF16", 4) == 0)) {
      ++bf16;
      k += 4;
      continue;
    }
    switch (c) {
    case 'f':
    case 'F':
      ++f;
      break;
    case 'd':
    case 'D':
      ++d;
      break;
    case 'l':
    case 'L':
      ++l;
      break;
    case 'w':
    case 'W':
      ++w;
      break;
    case 'q':
    case 'Q':
      ++q;
      break;
    case 'i':
    case 'I':
    case 'j':
    case 'J':
      ++i;
      break;
    default:
      return 0;
    }
    ++k;
  }
  // At most one type marker may appear, with at most one imaginary letter beside it.
  if (i > 1 || f + d + l + w + q + fn + fnx + bf16 > 1 || value > 240)
    return 0;
  if (fnx && value != 32 && value != 64 && value != 128)
    return 0;
  // Leaves 16 and the multiples of 32 up to 224, apart from 96.
  if (fn && ((value != 16 && value % 32 != 0) || value == 96))
    return 0;
  if (i) {
    if (!o.extra_number_suffixes)
      return 0;
    // From GNU C++14 on, the suffixes "i", "if" and "il" are refused here so that the caller can
    // treat them as user-defined, as the standard complex literals need. "fi" still passes,
    // because its first letter is not i.
    if (o.is_cxx && o.language >= CLK_GNUCXX14 && s[0] == 'i' &&
        (n == 1 || (n == 2 && (s[1] == 'f' || s[1] == 'l'))))
      return 0;
  }
  if ((w || q) && !o.extra_number_suffixes)
    return 0;
  // The width of an fN or fNx suffix travels in the same word as the flags, shifted up by
  // NUMF_N_SHIFT.
  number_class answer = i ? NUMF_IMAGINARY : 0;
  if (f)
    answer |= NUMF_SMALL;
  else if (d)
    answer |= NUMF_MEDIUM;
  else if (l)
    answer |= NUMF_LARGE;
  else if (w)
    answer |= NUMF_MD_W;
  else if (q)
    answer |= NUMF_MD_Q;
  else if (fn)
    answer |= NUMF_FLOATN | (value << NUMF_N_SHIFT);
  else if (fnx)
    answer |= NUMF_FLOATNX | (value << NUMF_N_SHIFT);
  else if (bf16)
    answer |= NUMF_BFLOAT16;
  else
    answer |= NUMF_NO_SUFFIX;
  return answer;
}

// The integer counterpart of float_suffix, again with 0 for an invalid suffix. An empty suffix
// gives NUMF_SMALL. The scan runs backwards, so for "ull" it meets the two l letters first and the
// u last.
number_class int_suffix(const cpp_option_set& o, const uint8_t* s, size_t n) {
  unsigned u = 0, l = 0, z = 0, i = 0, wb = 0;
  for (size_t k = n; k-- > 0;) {
    uint8_t c = s[k];
    switch (c) {
    case 'u':
    case 'U':
      ++u;
      break;
    case 'l':
    case 'L':
      ++l;
      // The second "l" of a pair must be the same letter, written together.
      if (l == 2 && (k + 1 >= n || s[k + 1] != c))
        return 0;
      break;
    case 'z':
    case 'Z':
      ++z;
      break;
    case 'i':
    case 'I':
    case 'j':
    case 'J':
      ++i;
      break;
    case 'b':
    case 'B':
      // Going backwards, the b comes first and must be preceded by a w of the same case. The extra
      // decrement then steps over that w, which on its own would be rejected.
      if (k == 0 || s[k - 1] != (c == 'b' ? 'w' : 'W'))
        return 0;
      ++wb;
      --k;
      break;
    default:
      return 0;
    }
  }
  if (l > 2 || u > 1 || i > 1 || z > 1 || wb > 1)
    return 0;
  // A z suffix is for C++ only and combines with nothing but u, as in "uz".
  if (z && (!o.is_cxx || l || i || wb))
    return 0;
  // The reverse of z: wb is refused in C++, and it too combines only with u.
  if (wb && (o.is_cxx || l || i))
    return 0;
  if (i) {
    if (!o.extra_number_suffixes)
      return 0;
    if (o.is_cxx && o.language >= CLK_GNUCXX14 &&
        ((n == 1 && s[0] == 'i') || (n == 2 && s[0] == 'i' && s[1] == 'l')))
      return 0;
  }
  number_class answer = l == 0 ? NUMF_SMALL : l == 1 ? NUMF_MEDIUM : NUMF_LARGE;
  if (u)
    answer |= NUMF_UNSIGNED;
  if (i)
    answer |= NUMF_IMAGINARY;
  if (z)
    answer |= NUMF_SIZE_T;
  if (wb)
    answer |= NUMF_BITINT;
  return answer;
}

} // namespace

number_class cpp_float_suffix_flags(cpp_processor* reader, const uint8_t* text, size_t length) {
  return float_suffix(reader->options, text, length);
}

number_class cpp_int_suffix_flags(cpp_processor* reader, const uint8_t* text, size_t length) {
  return int_suffix(reader->options, text, length);
}

// ---- Classification ----

number_class cpp_number_classify(cpp_processor* reader, const cpp_lexeme* token,
                                 const uint8_t** suffix_out, location_t location) {
  // Works in stages: find the radix from the prefix, scan the digits, settle whether the number is
  // floating, then interpret the rest as a suffix. Errors give NUMF_INVALID after a report.
  // `*suffix_out` is cleared first and set only for a user-defined suffix, pointing into the
  // token's spelling.
  const cpp_option_set& o = reader->options;
  const uint8_t* s = token->value.text.text;
  const uint8_t* limit = s + token->value.text.length;
  if (suffix_out != nullptr)
    *suffix_out = nullptr;
  // A one-character number is a lone digit, so it has no prefix or suffix to examine. This also
  // guarantees a second character for the prefix test below.
  if (token->value.text.length == 1)
    return NUMF_INTEGER | NUMF_DECIMAL | NUMF_SMALL;

  auto error = [&](const char* message, auto... args) {
    cpp_report_with_line(reader, level_error, location, 0, message, args...);
    return NUMF_INVALID;
  };
  // Checks the limit before reading, so callers may pass p + 1 even when p is the last character.
  auto separator = [&](const uint8_t* p) {
    return p < limit && o.quote_digit_separators && *p == '\'';
  };

  const uint8_t* p = s;
  unsigned radix = 10;
  bool o_prefix = false;
  // A leading zero means octal only for now; a decimal point, an exponent or a fixed-point suffix
  // later turns the radix back to 10. A prefix letter counts only if a suitable digit follows, so
  // in "0b2" the "b2" is left over and judged as a suffix.
  if (*p == '0') {
    radix = 8;
    ++p;
    bool prefix = false;
    if ((*p == 'x' || *p == 'X') && p + 1 < limit && (p[1] == '.' || is_hex(p[1]))) {
      radix = 16;
      prefix = true;
    } else if ((*p == 'b' || *p == 'B') && p + 1 < limit && (p[1] == '0' || p[1] == '1')) {
      radix = 2;
      prefix = true;
    } else if ((*p == 'o' || *p == 'O') && !o.is_cxx && p + 1 < limit && is_digit_char(p[1])) {
      o_prefix = true;
      prefix = true;
    }
    if (prefix) {
      ++p;
    } else if ((*p == 'x' || *p == 'X' || *p == 'b' || *p == 'B' ||
                ((*p == 'o' || *p == 'O') && !o.is_cxx)) &&
               separator(p + 1)) {
      return error("digit separator after base indicator");
    }
  }

  bool floating = false, exponent = false, seen_digit = false, last_separator = false;
  // The largest digit is remembered and not checked at once, because whether 8 and 9 are allowed
  // depends on what follows: "089.5" is a valid decimal number, while "089" is an error that names
  // the 9.
  unsigned max_digit = 0;
  for (; p < limit; ++p) {
    uint8_t c = *p;
    // Tested before the exponent letters, so in a hexadecimal number e is a digit and only p
    // starts an exponent.
    if (is_digit_char(c) || (radix == 16 && is_hex(c))) {
      seen_digit = true;
      last_separator = false;
      unsigned v = hex_digit_value[c];
      if (v > max_digit)
        max_digit = v;
    } else if (separator(p)) {
      last_separator = true;
    } else if (c == '.') {
      if (last_separator || separator(p + 1))
        return error("digit separator adjacent to decimal point");
      if (floating)
        return error("too many decimal points in number");
      floating = true;
    } else if ((radix <= 10 && (c == 'e' || c == 'E')) || (radix == 16 && (c == 'p' || c == 'P'))) {
      if (last_separator || separator(p + 1))
        return error("digit separator adjacent to exponent");
      floating = exponent = true;
      // Steps over the exponent letter only. The sign and digits are checked further down, once
      // the radix and prefix are known to be acceptable.
      ++p;
      break;
    } else {
      break;
    }
  }
  // Catches a separator that ends the digits, as in "1'" or "1'u".
  if (last_separator && !exponent)
    return error("digit separator outside digit sequence");

  number_class result;
  // A number like "1k" has neither point nor exponent and would otherwise go to the integer
  // branch, so fixed-point suffixes are tried first. Any other answer from float_suffix is dropped
  // here.
  if (radix != 16 && !floating) {
    number_class fixed = float_suffix(o, p, static_cast<size_t>(limit - p));
    if (fixed & (NUMF_FRACT | NUMF_ACCUM)) {
      result = fixed | NUMF_FLOATING;
      if (radix == 8)
        radix = 10;
      cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                      "fixed-point constants are a KOB extension");
      // Skips the digit and suffix checks but still runs the notes on imaginary, binary and 0o
      // forms. A variable initialized at this level between here and the label would make the jump
      // ill-formed, so such variables stay inside the branches.
      goto notes;
    }
  }

  if (floating && radix == 8)
    radix = 10;
  if (max_digit >= radix) {
    // Only radixes 2 and 8 can get here, so the digit is at most 9 and adding it to '0' gives the
    // right character.
    if (radix == 2)
      return error("invalid digit %<%c%> in binary constant", '0' + static_cast<int>(max_digit));
    return error("invalid digit %<%c%> in octal constant", '0' + static_cast<int>(max_digit));
  }

  if (floating) {
    if (radix == 2)
      return error("invalid prefix %<0b%> for floating constant");
    if (o_prefix)
      return error("invalid prefix %<0o%> for floating constant");
    if (radix == 16 && !seen_digit)
      return error("no digits in hexadecimal floating constant");
    if (radix == 16 && o.pedantic_mode && !o.p_exponents) {
      if (o.is_cxx)
        cpp_report_pedwarning_with_line(reader, reason_cxx17_extensions, location, 0,
                                        "use of C++17 hexadecimal floating constant");
      else
        cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                        "use of C99 hexadecimal floating constant");
    }
    if (exponent) {
      if (p < limit && (*p == '+' || *p == '-'))
        ++p;
      if (p >= limit || !is_digit_char(*p)) {
        if (separator(p))
          return error("digit separator adjacent to exponent");
        return error("exponent has no digits");
      }
      bool sep = false;
      while (p < limit && (is_digit_char(*p) || separator(p))) {
        // Records whether the character just consumed was a separator. After the loop it is true
        // only for a trailing one, so "1e1'0" passes and "1e10'" does not.
        sep = separator(p);
        ++p;
      }
      if (sep)
        return error("digit separator outside digit sequence");
    } else if (radix == 16) {
      // Without the p, a final f could not be told from a digit: the scan reads "0x1.8f" as digits
      // throughout.
      return error("hexadecimal floating constants require an exponent");
    }
    auto suffix_length = static_cast<size_t>(limit - p);
    result = float_suffix(o, p, suffix_length);
    if (result == 0) {
      if (!o.literal_suffixes)
        return error("invalid suffix %<%.*s%> on floating constant",
                     static_cast<int>(suffix_length), p);
      // An unknown suffix becomes a user-defined one if the language has them, and the number
      // takes the widest standard type, long double. The integer branch does the same with
      // unsigned long long.
      result = NUMF_LARGE | NUMF_USERDEF;
      if (suffix_out != nullptr)
        *suffix_out = p;
    }
    if (suffix_length != 0 && o.warn_traditional && !in_system_macro(reader))
      cpp_report_warning_with_line(reader, reason_traditional, location, 0,
                                   "traditional C rejects the %<%.*s%> suffix",
                                   static_cast<int>(suffix_length), p);
    // An exact comparison, made before NUMF_FLOATING is added, so it matches a plain d and not
    // "dd" or "di", which carry further flags.
    if (result == NUMF_MEDIUM)
      cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                      "suffix for double constant is a KOB extension");
    // Octal-looking numbers have become decimal and binary ones were rejected, so any radix other
    // than 10 is 16 here, as the message says.
    if ((result & NUMF_DECFLOAT) && radix != 10)
      return error("invalid suffix %<%.*s%> with hexadecimal floating constant",
                   static_cast<int>(suffix_length), p);
    if (result & (NUMF_FRACT | NUMF_ACCUM))
      cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                      "fixed-point constants are a KOB extension");
    if (result & NUMF_DECFLOAT) {
      if (!o.decimal_float_literals)
        cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                        "decimal floating constants are a C23 feature");
      else if (o.c11_c23_compat_warning > 0)
        cpp_report_warning_with_line(reader, reason_c11_c23_compat, location, 0,
                                     "decimal floating constants are a C23 feature");
    }
    result |= NUMF_FLOATING;
  } else {
    auto suffix_length = static_cast<size_t>(limit - p);
    result = int_suffix(o, p, suffix_length);
    if (result == 0) {
      if (!o.literal_suffixes)
        return error("invalid suffix %<%.*s%> on integer constant", static_cast<int>(suffix_length),
                     p);
      result = NUMF_UNSIGNED | NUMF_LARGE | NUMF_USERDEF;
      if (suffix_out != nullptr)
        *suffix_out = p;
    }
    // A number that is both unsigned and long long is reported once under this check, with the
    // long long reason taking precedence.
    bool large = (result & NUMF_WIDTH) == NUMF_LARGE && o.warn_long_long_use;
    if (o.warn_traditional && !in_system_macro(reader) &&
        ((result & (NUMF_UNSIGNED | NUMF_IMAGINARY)) || large))
      cpp_report_warning_with_line(reader, large ? reason_long_long : reason_traditional, location,
                                   0, "traditional C rejects the %<%.*s%> suffix",
                                   static_cast<int>(suffix_length), p);
    if ((result & NUMF_WIDTH) == NUMF_LARGE && o.warn_long_long_use) {
      const char* message = o.is_cxx ? "use of C++11 long long integer constant"
                                     : "use of C99 long long integer constant";
      if (o.c99)
        cpp_report_warning_with_line(reader, reason_long_long, location, 0, message);
      else
        cpp_report_pedwarning_with_line(reader, reason_long_long, location, 0, message);
    }
    if ((result & NUMF_SIZE_T) && !o.size_t_suffixes)
      cpp_report_warning_with_line(reader, reason_size_t_literals, location, 0,
                                   (result & NUMF_UNSIGNED)
                                       ? "use of C++23 %<size_t%> integer constant"
                                       : "use of C++23 %<make_signed_t<size_t>%> integer constant");
    if (result & NUMF_BITINT) {
      const char* message = "ISO C does not support literal %<wb%> suffixes before C23";
      // The compatibility setting has three states here: below zero the suffix is a pedantic
      // matter, above zero it is reported for compatibility, and at zero nothing is said.
      if (o.c11_c23_compat_warning < 0 && !o.true_false_keywords)
        cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0, message);
      else if (o.c11_c23_compat_warning > 0 && o.pedantic_mode && !o.true_false_keywords)
        cpp_report_pedwarning_with_line(reader, reason_c11_c23_compat, location, 0, message);
      else if (o.c11_c23_compat_warning > 0)
        cpp_report_warning_with_line(reader, reason_c11_c23_compat, location, 0, message);
    }
    result |= NUMF_INTEGER;
  }

// By now the result carries NUMF_INTEGER or NUMF_FLOATING on both paths, which the category test
// below relies on.
notes:
  if (result & NUMF_IMAGINARY) {
    if ((result & NUMF_CATEGORY) == NUMF_FLOATING && !o.is_cxx) {
      bool reported = false;
      if (!o.imaginary_literals && o.pedantic_mode)
        reported = cpp_report_pedwarning_with_line(
            reader, reason_pedantic, location, 0,
            "imaginary constants are a C2Y feature or KOB extension");
      // `reported` keeps the compatibility warning from repeating a diagnostic already issued for
      // the same number. The binary and 0o notes below follow the same pattern.
      if (!reported && o.c23_c2y_compat_warning > 0)
        cpp_report_warning_with_line(reader, reason_c23_c2y_compat, location, 0,
                                     "imaginary constants are a C2Y feature");
    } else {
      cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                      "imaginary constants are a KOB extension");
    }
  }
  if (radix == 2) {
    bool reported = false;
    if (!o.binary_literals && o.pedantic_mode) {
      if (o.is_cxx)
        reported = cpp_report_pedwarning_with_line(
            reader, reason_cxx14_extensions, location, 0,
            "binary constants are a C++14 feature or KOB extension");
      else
        reported =
            cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                            "binary constants are a C23 feature or KOB extension");
    }
    if (!reported && o.c11_c23_compat_warning > 0)
      cpp_report_warning_with_line(reader, reason_c11_c23_compat, location, 0,
                                   "binary constants are a C23 feature");
  }
  if (o_prefix) {
    bool reported = false;
    if (!o.octal_o_prefix && o.pedantic_mode)
      reported = cpp_report_pedwarning_with_line(
          reader, reason_pedantic, location, 0,
          "%<0o%> prefixed constants are a C2Y feature or KOB extension");
    if (!reported && o.c23_c2y_compat_warning > 0)
      cpp_report_warning_with_line(reader, reason_c23_c2y_compat, location, 0,
                                   "%<0o%> prefixed constants are a C2Y feature");
  }
  switch (radix) {
  case 10:
    return result | NUMF_DECIMAL;
  case 16:
    return result | NUMF_HEX;
  case 2:
    return result | NUMF_BINARY;
  // Radix 8 covers both "010" and "0o10". The flags do not tell them apart, so cpp_number_to_value
  // looks for the o itself.
  default:
    return result | NUMF_OCTAL;
  }
}

// ---- Values ----

namespace {

// Clamps the configured width to 1 through 128, the range the two-word arithmetic can hold. The
// shifts by precision - 1 and precision - 65 below depend on it.
unsigned precision_of(const cpp_processor* reader) {
  int64_t p = reader->options.int_precision;
  return p < 1 ? 1 : p > 128 ? 128 : static_cast<unsigned>(p);
}

// Clears the bits at position P and above; answers whether that changed the value.
bool trim(cpp_number_value* v, unsigned precision) {
  uint64_t high = v->high, low = v->low;
  // A precision of exactly 64 takes the second branch, where the mask is (1 << 0) - 1, or 0, and
  // clears the high word. At 128 nothing is masked, since a shift by 64 would be undefined.
  if (precision < 64) {
    v->high = 0;
    v->low &= (uint64_t{1} << precision) - 1;
  } else if (precision < 128) {
    v->high &= (uint64_t{1} << (precision - 64)) - 1;
  }
  return high != v->high || low != v->low;
}

// (high, low) += (add_high, add_low); answers whether a carry left high.
bool add(cpp_number_value* v, uint64_t add_high, uint64_t add_low) {
  uint64_t low = v->low + add_low;
  // An unsigned sum that wrapped is smaller than either operand, which reveals the carry without a
  // wider type.
  uint64_t carry = low < add_low ? 1 : 0;
  uint64_t high = v->high + add_high;
  bool overflow = high < add_high;
  uint64_t with_carry = high + carry;
  // Adding the carry can wrap even if the first addition did not: a high word of all ones becomes
  // 0.
  overflow |= with_carry < high;
  v->low = low;
  v->high = with_carry;
  return overflow;
}

// v = v * base + digit in double words; answers whether the value overflowed.
bool append_digit(cpp_number_value* v, unsigned digit, unsigned base, unsigned precision) {
  // Base 10 shares the shift of base 8: the value is multiplied by 8 and twice the old value is
  // added. For 12 and digit 3 that is 96 + 24 + 3 = 123.
  unsigned shift = base == 16 ? 4 : base == 2 ? 1 : 3;
  uint64_t old_high = v->high, old_low = v->low;
  bool overflow = (v->high >> (64 - shift)) != 0;
  // The high word must be computed first, while the low word still holds the bits that move up.
  v->high = (v->high << shift) | (v->low >> (64 - shift));
  v->low <<= shift;
  if (base == 10) {
    // Plus twice the old value makes ten times it.
    overflow |= (old_high >> 63) != 0;
    uint64_t twice_high = (old_high << 1) | (old_low >> 63);
    overflow |= add(v, twice_high, old_low << 1);
  }
  overflow |= add(v, 0, digit);
  overflow |= trim(v, precision);
  return overflow;
}

} // namespace

// `flags` must come from classifying this same token, since they alone decide how many prefix
// characters are skipped. The value is built in one word while it surely fits and in two words
// after that. Reading ends at the first character that is not a digit or separator, so the suffix
// is ignored.
cpp_number_value cpp_number_to_value(cpp_processor* reader, const cpp_lexeme* token,
                                     number_class flags) {
  const cpp_option_set& o = reader->options;
  cpp_number_value result{0, 0, (flags & NUMF_UNSIGNED) != 0, false};
  const uint8_t* p = token->value.text.text;
  const uint8_t* limit = p + token->value.text.length;
  unsigned precision = precision_of(reader);
  if (token->value.text.length == 1) {
    result.low = hex_digit_value[*p];
    trim(&result, precision);
    return result;
  }
  unsigned base = 10;
  switch (flags & NUMF_RADIX) {
  case NUMF_OCTAL:
    base = 8;
    ++p;
    if (p < limit && (*p == 'o' || *p == 'O'))
      ++p;
    break;
  case NUMF_HEX:
    base = 16;
    p += 2;
    break;
  case NUMF_BINARY:
    base = 2;
    p += 2;
    break;
  default:
    break;
  }
  uint64_t max = precision >= 64 ? ~uint64_t{0} : (uint64_t{1} << precision) - 1;
  // The smallest value for which another digit might not fit. With precision 8 and base 10 this is
  // (255 - 10 + 1) / 10 + 1 = 25: from 24 the result is at most 249, while 25 followed by 6 gives
  // 256. The slower append_digit handles that step and notices the overflow.
  uint64_t bound = (max - base + 1) / base + 1;
  bool overflow = false;
  for (; p < limit; ++p) {
    uint8_t c = *p;
    unsigned digit;
    if (is_digit_char(c) || (base == 16 && is_hex(c)))
      digit = hex_digit_value[c];
    else if (c == '\'' && o.quote_digit_separators)
      continue;
    else
      break;
    if (result.low < bound) {
      result.low = result.low * base + digit;
    } else {
      overflow |= append_digit(&result, digit, base, precision);
      // Keeps all later digits on the two-word path. Once bits have moved into the high word or
      // been trimmed away, a small low word no longer means a small value.
      bound = 0;
    }
  }
  overflow |= trim(&result, precision);

  // The result keeps the low bits that fit and the signedness from the suffix. Returning here
  // avoids a second report about the sign. User-defined literals are exempt from the report and go
  // on.
  if (overflow && !(flags & NUMF_USERDEF)) {
    cpp_report(reader, level_pedwarn, "integer constant is too large for its type");
    return result;
  }
  // Finds the top bit of the precision in whichever word holds it: bit 63 of the low word for 64,
  // bit 63 of the high word for 128.
  bool sign_bit = precision > 64 ? ((result.high >> (precision - 65)) & 1) != 0
                                 : ((result.low >> (precision - 1)) & 1) != 0;
  // With 64 bits, 9223372036854775808 sets the top bit and becomes unsigned with a report. A
  // hexadecimal, octal or binary number changes silently. Traditional mode inside a directive
  // keeps the value signed.
  if (!result.is_unsigned && !(o.traditional_mode && reader->directive_kind) && sign_bit) {
    if (base == 10)
      cpp_report(reader, o.c99 ? level_pedwarn : level_warning,
                 "integer constant is so large that it is unsigned");
    result.is_unsigned = true;
  }
  return result;
}
