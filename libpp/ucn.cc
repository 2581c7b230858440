// One escape sequence at a time: simple escapes, octal and hexadecimal code units, and
// universal character names (\u, \U, \N{...}), checked against the selected standard and
// appended to the literal being built in the literal's execution character set.
#include "libpp/ucn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libpp/line-map/ranged_location.h"
#include "libutil/check.h"
#include "libutil/memory.h"

// ---------------------------------------------------------------------------------------
// Source ranges

source_extent literal_location_reader::get_next() {
  // Past LINE_MAP_MAX_LOCATION_WITH_COLS a location has no column to step, so next_loc stays put
  // and the remaining characters share one location.
  source_extent result{next_loc, next_loc};
  if (next_loc <= LINE_MAP_MAX_LOCATION_WITH_COLS)
    next_loc += static_cast<location_t>(step);
  return result;
}

// The list owns its array, which add_range allocates, so a bitwise copy of the list would free it
// twice.
escape_range_list::~escape_range_list() {
  free(ranges);
}

void escape_range_list::add_range(source_extent range) {
  // Capacity grows 0, 8, 16, 32 and so on. A null array with capacity 0 is a valid empty list,
  // since realloc of null allocates.
  if (count == capacity) {
    capacity = capacity == 0 ? 8 : capacity * 2;
    ranges = static_cast<source_extent*>(
        realloc_or_exit(ranges, static_cast<size_t>(capacity) * sizeof *ranges));
  }
  ranges[count++] = range;
}

// For stretches where each source character stands for one unit of the literal; it uses up n
// locations of the reader.
void escape_range_list::add_n_chars(int32_t n, literal_location_reader* reader) {
  for (int32_t i = 0; i < n; i++)
    add_range(reader->get_next());
}

// Moves the end of the range over one more source character. Every call takes one location from
// the reader, so it has to be made exactly once per character consumed and in source order; a
// missed or doubled call would shift the ranges of everything after it in the literal. A null
// reader means that no ranges are wanted.
void extend_char_range(cpp_char_range* range, literal_location_reader* location_reader) {
  if (location_reader == nullptr)
    return;
  KOB_CHECK(range != nullptr);
  range->finish = location_reader->get_next().finish;
}

// ---------------------------------------------------------------------------------------

namespace {

bool is_hex_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have tested the character with is_hex_digit: whatever is neither a decimal digit
// nor a lower-case letter is taken for 'A' to 'F'. For example, 'b' gives 11.
unsigned hex_digit_value(uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

bool is_oct_digit(uint8_t c) {
  return c >= '0' && c <= '7';
}

bool is_cxx(const cpp_processor* reader) {
  return reader->options.is_cxx != 0;
}

// An int because the result is passed as the precision of %.*s.
int text_length(const uint8_t* from, const uint8_t* to) {
  return static_cast<int>(to - from);
}

const char* text(const uint8_t* p) {
  return reinterpret_cast<const char*>(p);
}

// Portability messages of a well-formed delimited escape.
void report_delimited_portability(cpp_processor* reader) {
  const cpp_option_set& opts = reader->options;
  bool issued = false;
  // The pedantic message has priority. The compatibility warning below is tried when that one was
  // not due or was suppressed, so one escape gets at most one of the two.
  if (!opts.delimited_escapes && opts.pedantic_mode) {
    if (is_cxx(reader))
      issued = cpp_report_pedwarning(reader, reason_cxx23_extensions,
                                     "delimited escape sequences are only valid in C++23");
    else
      issued = cpp_report_pedwarning(reader, reason_pedantic,
                                     "delimited escape sequences are only valid in C2Y");
  }
  if (!issued && opts.c23_c2y_compat_warning > 0)
    cpp_report_warning(reader, reason_c11_c23_compat,
                       "delimited escape sequences are only valid in C2Y");
}

void check_ranges_given_together(literal_location_reader* location_reader,
                                 escape_range_list* ranges) {
  // Locations are read to fill ranges, so the two pointers are either both given or both null. The
  // rest of the code relies on this and tests just the one it uses.
  KOB_CHECK((location_reader == nullptr) == (ranges == nullptr));
}

// The largest value one character of the literal can hold, capped at 32 bits because numeric
// escapes are gathered in a uint32_t: width 8 gives 0xFF, 16 gives 0xFFFF, and 32 or more gives
// 0xFFFFFFFF.
uint64_t width_mask(const cset_converter& converter) {
  int width = converter.width < 32 ? converter.width : 32;
  return width >= 32 ? 0xFFFFFFFFull : ((1ull << width) - 1);
}

} // namespace

// Stores a numeric escape's value as it is, without converter.func, since such an escape names a
// code unit and not a character. The value takes up converter.width bits, split into bytes of
// char_precision bits; the width has to be a multiple of that precision. The caller has already
// masked the value to the width.
void append_code_unit(cpp_processor* reader, uint64_t value, conversion_buffer* out,
                      const cset_converter& converter) {
  const int64_t width = converter.width;
  const int64_t cwidth = reader->options.char_precision;
  // Ordinary narrow literals: one unit is one byte, and byte order does not matter.
  if (width == cwidth) {
    if (out->length == out->capacity) {
      out->capacity += 256;
      out->text = static_cast<uint8_t*>(realloc_or_exit(out->text, out->capacity));
    }
    out->text[out->length++] = static_cast<uint8_t>(value);
    return;
  }
  const size_t units = static_cast<size_t>(width / cwidth);
  // Compares the free room rather than length + units; length never exceeds capacity, so the
  // subtraction cannot wrap. The second test covers a unit count larger than the usual 256-byte
  // step.
  if (out->capacity - out->length < units) {
    out->capacity += 256;
    if (out->capacity - out->length < units)
      out->capacity = out->length + units;
    out->text = static_cast<uint8_t*>(realloc_or_exit(out->text, out->capacity));
  }
  const uint64_t cmask = cwidth >= 32 ? 0xFFFFFFFFull : ((1ull << cwidth) - 1);
  uint8_t* base = out->text + out->length;
  // The low part is peeled off first, so a big-endian target is filled from the back. With width
  // 16 and 8-bit chars, 0x1234 becomes 34 12 on a little-endian target and 12 34 on a big-endian
  // one.
  for (size_t i = 0; i < units; i++) {
    uint8_t unit = static_cast<uint8_t>(value & cmask);
    // Shifting a 64-bit value by 64 or more is undefined, hence the explicit zero.
    value = cwidth >= 64 ? 0 : value >> cwidth;
    if (reader->options.bytes_big_endian)
      base[units - 1 - i] = unit;
    else
      base[i] = unit;
  }
  out->length += units;
}

// The end of a delimited octal or hexadecimal escape, the cursor at the first non-digit.
enum class delimited_end { ok, no_digits, failed };

// Decides how a braced escape ended. With no digit and no closing brace it reports nothing and
// returns no_digits, leaving the message to the caller; failed means that an error has been
// reported and nothing must be emitted. The cursor moves only when a closing brace is consumed.
static delimited_end finish_delimited(cpp_processor* reader, const uint8_t* backslash,
                                      const uint8_t** cursor, const uint8_t* limit, bool any_digits,
                                      const char* not_terminated, cpp_char_range* char_range,
                                      literal_location_reader* location_reader) {
  const uint8_t* p = *cursor;
  if (p < limit && *p == '}') {
    extend_char_range(char_range, location_reader);
    *cursor = p + 1;
    // An empty pair of braces is consumed whole before failing, so the caller resumes after the
    // brace and the brace does not end up in the literal.
    if (!any_digits) {
      cpp_report(reader, level_error, "empty delimited escape sequence");
      return delimited_end::failed;
    }
    report_delimited_portability(reader);
    return delimited_end::ok;
  }
  if (!any_digits)
    return delimited_end::no_digits;
  // Quotes the source from the backslash up to the offending character: for \x{41z the message
  // shows \x{41.
  cpp_report(reader, level_error, not_terminated, text_length(backslash, p), text(backslash));
  return delimited_end::failed;
}

// out and ranges are independent and either may be null. One range is added per escape, however
// many bytes the unit takes up in out.
static void emit_numeric(cpp_processor* reader, uint64_t value, conversion_buffer* out,
                         const cset_converter& converter, literal_location_reader* location_reader,
                         escape_range_list* ranges, cpp_char_range char_range) {
  if (out)
    append_code_unit(reader, value, out, converter);
  (void)location_reader;
  if (ranges)
    ranges->add_range(char_range);
}

// Enters with from at the x and char_range already covering the backslash and the x. Returns the
// position after the escape on errors too, so that the caller can go on with the rest of the
// literal; after an error nothing is emitted, while an out-of-range value is cut down and still
// emitted.
const uint8_t* convert_hex(cpp_processor* reader, const uint8_t* from, const uint8_t* limit,
                           conversion_buffer* out, const cset_converter& converter,
                           literal_location_reader* location_reader, escape_range_list* ranges,
                           cpp_char_range char_range) {
  check_ranges_given_together(location_reader, ranges);
  // The caller guarantees that the backslash directly precedes from.
  const uint8_t* backslash = from - 1;
  if (reader->options.warn_traditional)
    cpp_report_warning(reader, reason_traditional,
                       "the meaning of %<\\x%> is different in traditional C");
  const uint8_t* p = from + 1;
  bool delimited = false;
  if (p < limit && *p == '{') {
    delimited = true;
    extend_char_range(&char_range, location_reader);
    p++;
  }
  uint32_t value = 0;
  bool overflow = false;
  bool digits = false;
  // Without braces, too, the number of digits is unlimited: the escape runs to the first character
  // that is not a hex digit.
  while (p < limit && is_hex_digit(*p)) {
    extend_char_range(&char_range, location_reader);
    // Tested before the shift: if one of the top four bits is set, the shift pushes it out. In
    // \x100000000 the value is 0x10000000 after eight digits, and the ninth sets overflow. Leading
    // zeros do no harm.
    overflow |= (value & 0xF0000000u) != 0;
    value = (value << 4) | hex_digit_value(*p);
    digits = true;
    p++;
  }
  // Only failed stops here. For no_digits control falls through to the test below, which reports
  // the missing digits for the braced and the plain form alike.
  if (delimited && finish_delimited(reader, backslash, &p, limit, digits,
                                    "%<\\x{%> not terminated with %<}%> after %.*s", &char_range,
                                    location_reader) == delimited_end::failed)
    return p;
  if (!digits) {
    cpp_report(reader, level_error, "%<\\x%> used with no following hex digits");
    return p;
  }
  uint64_t mask = width_mask(converter);
  // Overflow has to be tested as well, since the bits lost in the shift no longer show in value.
  // For 8-bit characters \x1FF exceeds the mask 0xFF and is emitted as 0xFF after the diagnostic.
  if (overflow || (value & ~mask) != 0) {
    cpp_report(reader, level_pedwarn, "hex escape sequence out of range");
    value &= static_cast<uint32_t>(mask);
  }
  emit_numeric(reader, value, out, converter, location_reader, ranges, char_range);
  return p;
}

// Enters with from at the first octal digit or at the o, and with char_range covering just the
// backslash, unlike convert_hex. For \101 the value goes 1, 8, 65.
const uint8_t* convert_oct(cpp_processor* reader, const uint8_t* from, const uint8_t* limit,
                           conversion_buffer* out, const cset_converter& converter,
                           literal_location_reader* location_reader, escape_range_list* ranges,
                           cpp_char_range char_range) {
  check_ranges_given_together(location_reader, ranges);
  const uint8_t* backslash = from - 1;
  const uint8_t* p = from;
  bool delimited = false;
  if (*p == 'o') {
    extend_char_range(&char_range, location_reader);
    p++;
    if (p < limit && *p == '{') {
      extend_char_range(&char_range, location_reader);
      p++;
      delimited = true;
    } else {
      // After this error the scan goes on as for a plain octal escape, with at most three digits.
      cpp_report(reader, level_error, "%<\\o%> not followed by %<{%>");
    }
  }
  uint32_t value = 0;
  bool overflow = false;
  bool digits = false;
  // Three digits at most without braces, so \1234 is \123 followed by the character 4; inside
  // braces the count is unlimited.
  for (int count = 0; p < limit && is_oct_digit(*p) && (delimited || count < 3); count++) {
    extend_char_range(&char_range, location_reader);
    // The same test as in convert_hex, for the three bits an octal digit pushes out.
    overflow |= (value & 0xE0000000u) != 0;
    value = (value << 3) | static_cast<uint32_t>(*p - '0');
    digits = true;
    p++;
  }
  if (delimited) {
    delimited_end end = finish_delimited(reader, backslash, &p, limit, digits,
                                         "%<\\o{%> not terminated with %<}%> after %.*s",
                                         &char_range, location_reader);
    if (end == delimited_end::failed)
      return p;
    if (end == delimited_end::no_digits) {
      // No digit and no closing brace: report it as unterminated rather than append a silent 0.
      cpp_report(reader, level_error, "%<\\o{%> not terminated with %<}%> after %.*s",
                 text_length(backslash, p), text(backslash));
      return p;
    }
  }
  uint64_t mask = width_mask(converter);
  // For 8-bit characters \777 is 0x1FF, which is reported and emitted as 0xFF.
  if (overflow || (value & ~mask) != 0) {
    cpp_report(reader, level_pedwarn, "octal escape sequence out of range");
    value &= static_cast<uint32_t>(mask);
  }
  emit_numeric(reader, value, out, converter, location_reader, ranges, char_range);
  return p;
}

// Unlike the numeric escapes, this one names a character: the code point is encoded as UTF-8 and
// then converted to the literal's execution character set.
const uint8_t* convert_ucn(cpp_processor* reader, const uint8_t* from, const uint8_t* limit,
                           conversion_buffer* out, const cset_converter& converter,
                           literal_location_reader* location_reader, escape_range_list* ranges,
                           cpp_char_range char_range) {
  check_ranges_given_together(location_reader, ranges);
  const uint8_t* p = from + 1;
  extend_char_range(&char_range, location_reader);
  normalize_state scratch;
  cppchar_t code_point = 0;
  // The result is ignored because with identifier position 0 it is true on every path; malformed
  // input yields a substitute code point. In that mode the normalization state is not touched
  // either, so scratch is a mere placeholder.
  _cpp_valid_ucn(reader, &p, limit, 0, &scratch, &code_point, &char_range, location_reader);

  // Six bytes are enough for any value below 0x80000000, and _cpp_valid_ucn replaces larger ones.
  uint8_t utf8[6];
  uint8_t* end = utf8;
  size_t room = sizeof utf8;
  int error = encode_utf8_char(code_point, &end, &room);
  if (error != 0) {
    // The encoder returns its error code, which is put into errno for the report that follows.
    errno = error;
    cpp_report_errno(reader, level_error, "converting UCN to source character set");
    return p;
  }
  size_t n = static_cast<size_t>(end - utf8);
  if (out && !converter.func(converter.cd, utf8, n, out))
    cpp_report_errno(reader, level_error, "converting UCN to execution character set");
  if (ranges)
    for (size_t i = 0; i < n; i++)
      ranges->add_range(char_range);
  return p;
}

// Converts the escape whose backslash stands just before from and returns the position after it.
// Numeric escapes and universal character names go to their own functions; the simple escapes are
// handled here. out may be null when the text is not needed, and location_reader and ranges may be
// null together.
const uint8_t* convert_escape_sequence(cpp_processor* reader, const uint8_t* from,
                                       const uint8_t* limit, conversion_buffer* out,
                                       const cset_converter& converter,
                                       literal_location_reader* location_reader,
                                       escape_range_list* ranges, bool unevaluated) {
  check_ranges_given_together(location_reader, ranges);
  // A backslash always has a character after it inside a literal's body.
  KOB_CHECK(from < limit);
  cpp_char_range char_range{UNKNOWN_LOCATION, UNKNOWN_LOCATION};
  if (location_reader) {
    // The backslash's location starts the range; the letter after it extends it.
    char_range = location_reader->get_next();
  }
  const cpp_option_set& opts = reader->options;
  uint8_t c = *from;
  switch (c) {
  case 'x':
    // This is a diagnostic only; the escape is still converted.
    if (unevaluated)
      cpp_report_pedwarning(reader, reason_pedantic,
                            "numeric escape sequence in unevaluated string: %<\\%c%>", c);
    extend_char_range(&char_range, location_reader);
    return convert_hex(reader, from, limit, out, converter, location_reader, ranges, char_range);
  case '0':
  case '1':
  case '2':
  case '3':
  case '4':
  case '5':
  case '6':
  case '7':
  case 'o':
    if (unevaluated)
      cpp_report_pedwarning(reader, reason_pedantic,
                            "numeric escape sequence in unevaluated string: %<\\%c%>", c);
    // convert_oct extends the range over the o or the first digit itself.
    return convert_oct(reader, from, limit, out, converter, location_reader, ranges, char_range);
  case 'u':
  case 'U':
  case 'N':
    // As with octal, the letter is not yet in the range; convert_ucn adds it.
    return convert_ucn(reader, from, limit, out, converter, location_reader, ranges, char_range);
  default:
    break;
  }

  // The character stands for itself unless a case below changes it, which also settles the value
  // of quotes, the backslash and unknown escapes.
  uint8_t value = c;
  switch (c) {
  case 'n':
    // The values are given as ASCII codes rather than as '\n' and the like, because converter.func
    // below translates them from the source character set to the execution one.
    value = 0x0A;
    break;
  case 't':
    value = 0x09;
    break;
  case 'v':
    value = 0x0B;
    break;
  case 'b':
    value = 0x08;
    break;
  case 'r':
    value = 0x0D;
    break;
  case 'f':
    value = 0x0C;
    break;
  case 'a':
    if (opts.warn_traditional)
      cpp_report_warning(reader, reason_traditional,
                         "the meaning of %<\\a%> is different in traditional C");
    value = 0x07;
    break;
  case 'e':
  case 'E':
    cpp_report_pedwarning(reader, reason_pedantic, "non-ISO-standard escape sequence, %<\\%c%>", c);
    value = 0x1B;
    break;
  case '\\':
  case '\'':
  case '"':
  case '?':
    break;
  case '(':
  case '{':
  case '[':
  case '%':
    // Without pedantic mode these four are accepted silently; with it they are reported as
    // unknown. Either way the character itself is emitted.
    if (!opts.pedantic_mode)
      break;
    [[fallthrough]];
  default:
    // Printable characters other than the space are shown as they are, the rest as three octal
    // digits, so that byte 0x01 appears as \001. The largest, 377, and its NUL just fill the
    // buffer.
    if (c > 0x20 && c < 0x7F) {
      cpp_report(reader, level_pedwarn, "unknown escape sequence: %<\\%c%>", c);
    } else {
      char octal[4];
      snprintf(octal, sizeof octal, "%03o", c);
      ranged_location where;
      ranged_location_init(&where, line_table, cpp_current_diagnostic_location(reader));
      where.escape_on_output = true;
      cpp_report_at(reader, level_pedwarn, &where, "unknown escape sequence: %<\\%s%>", octal);
      ranged_location_release(&where);
    }
    break;
  }
  // Delayed until here because the cases that returned above count their letter or digit
  // themselves.
  extend_char_range(&char_range, location_reader);
  if (out && !converter.func(converter.cd, &value, 1, out))
    cpp_report_errno(reader, level_error, "converting escape sequence to execution character set");
  if (ranges)
    ranges->add_range(char_range);
  return from + 1;
}

bool _cpp_valid_ucn(cpp_processor* reader, const uint8_t** cursor, const uint8_t* limit,
                    int identifier_pos, normalize_state* nst, cppchar_t* code_point,
                    cpp_char_range* char_range, literal_location_reader* location_reader) {
  cpp_option_set& opts = reader->options;
  const uint8_t* str = *cursor;
  // Messages quote the source from here, so the backslash and the letter must be adjacent in the
  // buffer.
  const uint8_t* base = str - 2; // the backslash
  const uint8_t letter = str[-1];
  *code_point = 0;

  if (!opts.is_cxx && !opts.c99)
    cpp_report(reader, level_warning, "universal character names are only valid in C++ and C99");
  else if (!opts.is_cxx && opts.c90_compat_warning > 0)
    cpp_report(reader, level_warning, "C99%'s universal character names are incompatible with C90");
  else if (identifier_pos == 0 && opts.warn_traditional)
    cpp_report_warning(reader, reason_traditional,
                       "the meaning of %<\\%c%> is different in traditional C", letter);

  int length = 4;
  bool delimited = false;
  bool named = false;
  if (letter == 'u') {
    // In an identifier under a strict standard without delimited escapes the brace is left alone;
    // the four-digit scan below then finds no digit and returns false.
    if (str < limit && *str == '{' &&
        (identifier_pos == 0 || opts.delimited_escapes || !opts.strict_standard)) {
      extend_char_range(char_range, location_reader);
      str++;
      delimited = true;
    }
  } else if (letter == 'U') {
    length = 8;
  } else if (letter == 'N') {
    if (identifier_pos) {
      // Nothing is reported here, since the characters may be meant as separate tokens.
      if ((!opts.named_escapes && opts.strict_standard) || str == limit || *str != '{')
        return false;
      named = true;
    } else if (str == limit || *str != '{') {
      cpp_report(reader, level_error, "%<\\N%> not followed by %<{%>");
    } else {
      named = true;
    }
    if (named) {
      extend_char_range(char_range, location_reader);
      str++;
    }
  } else {
    cpp_report(reader, level_internal, "in %<_cpp_valid_ucn%> but not a UCN");
  }

  cppchar_t result = 0;
  if (named) {
    const uint8_t* name = str;
    bool strict = true;
    // Lower-case letters and underscores do not occur in exact names, but are scanned so that a
    // misspelt name can be quoted whole and looked up loosely. They clear strict, which rules out
    // an exact match.
    while (str < limit &&
           ((*str >= 'A' && *str <= 'Z') || (*str >= 'a' && *str <= 'z') ||
            (*str >= '0' && *str <= '9') || *str == '_' || *str == ' ' || *str == '-')) {
      if ((*str >= 'a' && *str <= 'z') || *str == '_')
        strict = false;
      extend_char_range(char_range, location_reader);
      str++;
    }
    const int name_length = text_length(name, str);
    if (str == limit || *str != '}') {
      if (identifier_pos) {
        cpp_report_warning(reader, reason_unicode,
                           "%<\\N{%> not terminated with %<}%> after %.*s; treating it as "
                           "separate tokens",
                           text_length(base, str), text(base));
        return false;
      }
      cpp_report(reader, level_error, "%<\\N{%> not terminated with %<}%> after %.*s",
                 text_length(base, str), text(base));
      result = 1;
    } else {
      if (name_length == 0) {
        if (identifier_pos) {
          cpp_report_warning(reader, reason_unicode,
                             "empty named universal character escape sequence; treating it "
                             "as separate tokens");
          return false;
        }
        cpp_report(reader, level_error, "empty named universal character escape sequence");
        result = 0x40;
      } else {
        if ((identifier_pos == 0 || strict) && !opts.named_escapes && opts.pedantic_mode)
          cpp_report_pedwarning(reader, opts.is_cxx ? reason_cxx23_extensions : reason_pedantic,
                                "named universal character escapes are only valid in C++23");
        int32_t found = -1;
        // Only a strict name no longer than the longest known one is worth an exact lookup.
        if (strict && static_cast<size_t>(name_length) <= uname_max_length)
          found = lookup_unicode_name(text(name), static_cast<size_t>(name_length), uname2c_root(),
                                      nullptr);
        if (found >= 0) {
          result = static_cast<cppchar_t>(found);
        } else {
          bool issued;
          // An error when the escape is certain to be meant as one; otherwise the identifier falls
          // apart into separate tokens and a warning is enough. The return after the suggestion
          // uses the same condition negated and must be kept in step with it.
          if (identifier_pos == 0 || (opts.named_escapes && strict))
            issued =
                cpp_report(reader, level_error, "%<\\N{%.*s}%> is not a valid universal character",
                           name_length, text(name));
          else
            issued = cpp_report_warning(reader, reason_unicode,
                                        "%<\\N{%.*s}%> is not a valid universal character; "
                                        "treating it as separate tokens",
                                        name_length, text(name));
          char canonical[uname_max_length + 1];
          // A second, loose search that serves the suggestion: \N{latin small letter a} fails
          // above and leads to a note naming LATIN SMALL LETTER A. canonical receives that
          // spelling.
          int32_t loose =
              _cpp_uname2c_uax44_lm2(text(name), static_cast<size_t>(name_length), canonical);
          // The suggested character is used only if the message was really issued, so that the
          // substitution does not go unnoticed. Otherwise 0xC0 is used, which passes the literal
          // checks below.
          if (loose != -1 && issued) {
            cpp_report(reader, level_note, "did you mean %<\\N{%s}%>?", canonical);
            result = static_cast<cppchar_t>(loose);
          } else {
            result = 0xC0;
          }
          if (identifier_pos && !(opts.named_escapes && strict))
            return false;
        }
      }
      extend_char_range(char_range, location_reader);
      str++;
    }
  } else if (!delimited) {
    int count = 0;
    while (str < limit && count < length && is_hex_digit(*str)) {
      extend_char_range(char_range, location_reader);
      result = (result << 4) | hex_digit_value(*str);
      str++;
      count++;
    }
    // With too few digits an identifier gives up silently. A literal gets one error and code point
    // 1, and resumes after the digits found; returning at once skips the validation below and its
    // further messages.
    if (count < length) {
      if (identifier_pos)
        return false;
      cpp_report(reader, level_error, "incomplete universal character name %.*s",
                 text_length(base, str), text(base));
      *code_point = 1;
      *cursor = str;
      return true;
    }
  } else {
    bool any_digits = false;
    bool too_long = false;
    int significant = 0;
    while (str < limit && is_hex_digit(*str)) {
      extend_char_range(char_range, location_reader);
      unsigned v = hex_digit_value(*str);
      any_digits = true;
      if (significant > 0 || v != 0) {
        if (++significant > 8)
          too_long = true;
        else
          result = (result << 4) | v;
      }
      str++;
    }
    if (str == limit || *str != '}') {
      if (identifier_pos) {
        cpp_report_warning(reader, reason_unicode,
                           "%<\\u{%> not terminated with %<}%> after %.*s; treating it as "
                           "separate tokens",
                           text_length(base, str), text(base));
        return false;
      }
      cpp_report(reader, level_error, "%<\\u{%> not terminated with %<}%> after %.*s",
                 text_length(base, str), text(base));
      *code_point = 1;
      *cursor = str;
      return true;
    }
    if (!any_digits) {
      if (identifier_pos) {
        cpp_report_warning(reader, reason_unicode,
                           "empty delimited escape sequence; treating it as separate tokens");
        return false;
      }
      cpp_report(reader, level_error, "empty delimited escape sequence");
      result = 0;
    } else {
      report_delimited_portability(reader);
    }
    extend_char_range(char_range, location_reader);
    str++;
    if (too_long)
      result = 0x80000000u; // fails validation below
  }

  // Taken after any closing brace has been consumed, so the messages below quote the whole escape.
  const int shown = text_length(base, str);
  if ((result & 0x80000000u) != 0 || (result >= 0xD800 && result <= 0xDFFF)) {
    cpp_report(reader, level_error, "%.*s is not a valid universal character", shown, text(base));
    result = 1;
  } else if (identifier_pos == 0 && result < 0xA0) {
    if (!opts.is_cxx && result != 0x24 && result != 0x40 && result != 0x60) {
      bool issued = false;
      if (!opts.c23_basic_ucns && opts.pedantic_mode)
        issued = cpp_report_pedwarning(reader, reason_pedantic,
                                       "%.*s is not a valid universal character name before C23",
                                       shown, text(base));
      if (!issued && opts.c11_c23_compat_warning > 0)
        cpp_report_warning(reader, reason_c11_c23_compat,
                           "%.*s is not a valid universal character name before C23", shown,
                           text(base));
    }
  } else if (identifier_pos && result == 0x24 && opts.dollar_identifiers &&
             ((!opts.is_cxx && !opts.c23_basic_ucns) ||
              (opts.is_cxx && opts.language < CLK_GNUCXX26))) {
    // The option itself is cleared to make the message appear once, which is why opts is a
    // non-const reference. A skipped group does not use up that one message.
    if (opts.warn_dollar_once && !reader->skipping_group) {
      opts.warn_dollar_once = 0;
      cpp_report(reader, level_pedwarn, "%<$%> in identifier or number");
    }
    // This branch bypasses check_ucn_in_identifier, which is given nst in the other identifier
    // cases, so the state is set by hand.
    nst->last_starter = 0x24;
    nst->last_class = 0;
  } else if (identifier_pos == 0 && result > 0x10FFFF) {
    // Reported only; the value is kept and encoded like any other.
    if (!opts.is_cxx || opts.language >= CLK_GNUCXX20)
      cpp_report(reader, level_pedwarn, "%.*s is outside the UCS codespace", shown, text(base));
  } else if (identifier_pos) {
    // 0 means not allowed in an identifier, 2 allowed except as its first character. Both errors
    // still return true, so the escape stays part of the identifier.
    int validity = check_ucn_in_identifier(reader, result, nst);
    if (validity == 0)
      cpp_report(reader, level_error, "universal character %.*s is not valid in an identifier",
                 shown, text(base));
    else if (validity == 2 && identifier_pos == 1)
      cpp_report(reader, level_error,
                 "universal character %.*s is not valid at the start of an identifier", shown,
                 text(base));
  }
  *code_point = result;
  *cursor = str;
  return true;
}
