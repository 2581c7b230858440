// String, character-constant and identifier interpretation over the escape reader and the
// execution-character-set converters.
#include "libpp/interpret.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

// Takes the next location when ranges are being recorded: prefix letters, quotes and raw
// delimiters occupy source columns but produce no bytes.
void skip_location(literal_location_reader* reader) {
  // A null reader means that no ranges are recorded, so callers can pass their per-token reader
  // through without testing it.
  if (reader)
    reader->get_next();
}

// Returns success without converting when there is no output buffer or the run is empty. With a
// null `out`, text that the execution character set cannot hold therefore goes unnoticed. On
// failure the error is reported at once, while errno still describes the conversion.
bool convert_run(cpp_processor* reader, const cset_converter& converter, const uint8_t* from,
                 size_t n, conversion_buffer* out) {
  if (out == nullptr || n == 0)
    return true;
  if (converter.func(converter.cd, from, n, out))
    return true;
  cpp_report_errno(reader, level_error, "converting to execution character set");
  return false;
}

bool is_ascii_letter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_ident_char(uint8_t c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

bool is_hex(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Requires a byte that is_hex accepted: whatever is neither a decimal digit nor a lower-case
// letter is treated as 'A' to 'F'.
uint32_t hex_value(uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

// Prefix length of a character constant's kind, for the empty-constant test.
size_t charconst_prefix_length(cpp_token_kind kind) {
  switch (kind) {
  case cpp_token_kind::UTF8CHAR:
    return 2;
  case cpp_token_kind::WCHAR:
  case cpp_token_kind::CHAR16:
  case cpp_token_kind::CHAR32:
    return 1;
  default:
    return 0;
  }
}

// Cuts the value to `width` bits, then zero-extends or sign-extends it. With width 8, 0xff becomes
// 0xff when unsigned; when signed, bit 7 is set and every higher bit is filled in, which reads
// back as -1.
cppchar_t truncate_value(cppchar_t value, int64_t width, bool unsigned_value) {
  // Widths of 32 and up return early, so the shift that builds the mask stays below 32.
  if (width >= 32)
    return value;
  const cppchar_t mask = (cppchar_t{1} << width) - 1;
  if (!unsigned_value && (value & (cppchar_t{1} << (width - 1))))
    return value | ~mask;
  return value & mask;
}

} // namespace

bool cpp_interpret_string_1(cpp_processor* reader, const cpp_string* from, size_t count,
                            cpp_string* out, cpp_token_kind kind,
                            literal_location_reader* location_readers, escape_range_list* ranges) {
  // Ranges cannot be recorded without knowing where each token lies, and location readers serve no
  // purpose without a list, so one without the other is a caller's mistake.
  if ((location_readers == nullptr) != (ranges == nullptr))
    internal_check_failed(__FILE__, __LINE__, "cpp_interpret_string_1");
  // The converter is chosen once from `kind` and used for every token. A token's own prefix is
  // merely skipped below, so "a" joined to L"b" comes out wide as a whole.
  const cset_converter converter = *converter_for_token_kind(reader, kind);
  const bool unevaluated = kind == cpp_token_kind::UNEVAL_STRING;

  conversion_buffer buffer{nullptr, 0, 0};
  conversion_buffer* tbuf = nullptr;
  if (out) {
    // The first token's length serves as the initial guess, with a floor of 256 bytes.
    buffer.capacity = std::max<size_t>(256, count > 0 ? from[0].length : 0);
    buffer.text = static_cast<uint8_t*>(malloc_or_exit(buffer.capacity));
    tbuf = &buffer;
  }
  // Captures by reference, so it frees whatever block buffer.text points to at the time of
  // failure. When `out` is null the pointer is null and free does nothing. `*out` is not written
  // on any failing path.
  auto fail = [&]() {
    free(buffer.text);
    return false;
  };

  for (size_t i = 0; i < count; i++) {
    literal_location_reader* loc = location_readers ? &location_readers[i] : nullptr;
    const uint8_t* p = from[i].text;
    const uint8_t* end = p + from[i].length;

    // The prefix is stepped over, not interpreted. The 8 belongs to it only after a lower-case u.
    // Each byte skipped also takes one location, which keeps the reader level with `p`.
    if (p < end && (*p == 'L' || *p == 'u' || *p == 'U')) {
      const bool u = *p == 'u';
      p++;
      skip_location(loc);
      if (u && p < end && *p == '8') {
        p++;
        skip_location(loc);
      }
    }

    if (p < end && *p == 'R') {
      p++;
      skip_location(loc);
      if (p < end) { // the opening quote
        p++;
        skip_location(loc);
      }
      // The delimiter is measured here, not compared later: its length alone tells how much to cut
      // from the end of the token.
      const uint8_t* delimiter = p;
      while (p < end && *p != '(') {
        p++;
        skip_location(loc);
      }
      const size_t delimiter_length = static_cast<size_t>(p - delimiter);
      if (p < end) {
        p++;
        skip_location(loc);
      }
      // The token ends in a parenthesis, the delimiter and a quote, which is delimiter_length + 2
      // bytes. For R"xy(a\b"c)xy" that is 14 bytes with the body at offset 5 and 4 bytes cut from
      // the end, leaving the 5 bytes a\b"c.
      const uint8_t* body_end = end;
      if (static_cast<size_t>(end - p) >= delimiter_length + 2)
        body_end = end - (delimiter_length + 2);
      const size_t n = static_cast<size_t>(body_end - p);
      if (!convert_run(reader, converter, p, n, tbuf))
        return fail();
      if (ranges) {
        // Only pass-through bytes keep a one-to-one relation with the source.
        if (converter.func != copy_converter)
          internal_check_failed(__FILE__, __LINE__, "cpp_interpret_string_1");
        ranges->add_n_chars(static_cast<int32_t>(n), loc);
      }
      // Backslashes in a raw body are ordinary text, so the escape loop below must not see it.
      continue;
    }

    if (p >= end || (*p != '"' && *p != '\'')) {
      // Without range recording, a token lacking its quote breaks the caller's contract and counts
      // as an internal error. With recording it is an ordinary failure, which literal_byte_ranges
      // turns into a reason string.
      if (ranges == nullptr)
        internal_check_failed(__FILE__, __LINE__, "cpp_interpret_string_1");
      cpp_report(reader, level_error, "missing open quote");
      return fail();
    }
    p++;
    skip_location(loc);
    // Leaves out the closing quote. A token that stops right after its opening quote gives an
    // empty body instead of a limit before `p`.
    const uint8_t* limit = end > p ? end - 1 : p;

    // Alternates between runs of plain text and single escapes. A run is handed over whole, so a
    // multibyte character is not split between two converter calls. A backslash byte cannot occur
    // inside a UTF-8 sequence, so stopping at one is sound.
    while (p < limit) {
      const uint8_t* run = p;
      while (p < limit && *p != '\\')
        p++;
      if (p > run) {
        if (!convert_run(reader, converter, run, static_cast<size_t>(p - run), tbuf))
          return fail();
        if (ranges)
          ranges->add_n_chars(static_cast<int32_t>(p - run), loc);
      }
      if (p >= limit)
        break;
      // Receives the position after the backslash and returns the one after the escape. The result
      // is just a position, so nothing about an escape makes this loop take the failure path.
      p = convert_escape_sequence(reader, p + 1, limit, tbuf, converter, loc, ranges, unevaluated);
    }
  }

  if (out) {
    // The terminator is one code unit of the target kind, and out->length includes it: L"a" with a
    // 32-bit wchar_t gives 8 bytes. It also keeps the length above zero for the realloc that trims
    // the block.
    append_code_unit(reader, 0, &buffer, converter);
    buffer.text = static_cast<uint8_t*>(realloc_or_exit(buffer.text, buffer.length));
    out->text = buffer.text;
    out->length = buffer.length;
  }
  // The terminator points at the closing quote.
  if (ranges && count > 0)
    ranges->add_range(location_readers[count - 1].get_next());
  return true;
}

bool interpret_string_translated(cpp_processor* reader, const cpp_string* from, size_t count,
                                 cpp_string* out, cpp_token_kind kind) {
  return cpp_interpret_string_1(reader, from, count, out, kind, nullptr, nullptr);
}

bool interpret_string(cpp_processor* reader, const cpp_string* from, size_t count, cpp_string* out,
                      cpp_token_kind kind) {
  // The whole converter is saved because its function, descriptor and width are all replaced. It
  // is put back after success and failure alike, since later literals read the same field.
  const cset_converter saved = reader->narrow_converter;
  reader->narrow_converter.func = copy_converter;
  reader->narrow_converter.cd = reinterpret_cast<iconv_t>(-1);
  reader->narrow_converter.width = static_cast<int32_t>(reader->options.char_precision);
  // Other kinds are mapped to STRING so that the lookup in the core ends at the narrow converter
  // replaced above, whatever prefix the tokens carry.
  const cpp_token_kind plain = kind == cpp_token_kind::UNEVAL_STRING ? cpp_token_kind::UNEVAL_STRING
                                                                     : cpp_token_kind::STRING;
  const bool ok = cpp_interpret_string_1(reader, from, count, out, plain, nullptr, nullptr);
  reader->narrow_converter = saved;
  return ok;
}

const char* literal_byte_ranges(cpp_processor* reader, const cpp_string* from,
                                literal_location_reader* location_readers, size_t count,
                                escape_range_list* ranges, cpp_token_kind kind) {
  // Ranges pair source bytes with output bytes, which works only for a copying converter. This
  // test must come before the core call, where a raw string with another converter would trip an
  // internal check.
  if (converter_for_token_kind(reader, kind)->func != copy_converter)
    return "execution character set != source character set";
  diagnostic_suppressor quiet(reader);
  if (!cpp_interpret_string_1(reader, from, count, nullptr, kind, location_readers, ranges))
    return "cpp_interpret_string_1 failed";
  return nullptr;
}

size_t count_literal_chars(cpp_processor* reader, const cpp_string* token, cpp_token_kind kind) {
  diagnostic_suppressor quiet(reader);
  const convert_fn saved = reader->narrow_converter.func;
  reader->narrow_converter.func = char_count_converter;
  cpp_string result{0, nullptr};
  const bool ok = cpp_interpret_string_1(reader, token, 1, &result, kind, nullptr, nullptr);
  // Restored before the result is examined, so the failing path leaves the reader unchanged too.
  reader->narrow_converter.func = saved;
  if (!ok)
    return 0;
  free(const_cast<uint8_t*>(result.text));
  return result.length;
}

cppchar_t interpret_charconst(cpp_processor* reader, const cpp_string* token, cpp_token_kind kind,
                              unsigned* chars_seen, int* unsignedp) {
  *chars_seen = 0;
  *unsignedp = 0;
  // The two quotes and the prefix are the whole token when it is empty: u8'' has 4 bytes, equal to
  // 2 + 2. Both outputs stay 0.
  if (token->length <= 2 + charconst_prefix_length(kind)) {
    cpp_report(reader, level_error, "empty character constant");
    return 0;
  }
  cpp_string str{0, nullptr};
  if (!cpp_interpret_string_1(reader, token, 1, &str, kind, nullptr, nullptr))
    return 0;

  const cpp_option_set& opts = reader->options;
  const int64_t w = opts.char_precision;
  cppchar_t result = 0;

  if (kind == cpp_token_kind::CHAR || kind == cpp_token_kind::UTF8CHAR) {
    // Drops the terminator that the core appended.
    const size_t n = str.length - 1;
    const size_t max_chars = static_cast<size_t>(opts.int_type_precision / w);
    const cppchar_t mask = w >= 32 ? ~cppchar_t{0} : (cppchar_t{1} << w) - 1;
    // Packs the characters with the first one highest: 'ab' becomes 0x6162. In a constant too long
    // for int the early characters are shifted out, so 'abcde' keeps 0x62636465.
    for (size_t i = 0; i < n; i++) {
      const cppchar_t c = str.text[i] & mask;
      result = w >= 32 ? c : static_cast<cppchar_t>((result << w) | c);
    }
    size_t seen = n;
    bool done = false;
    // Several bytes mean either several characters or one that needs more than one byte. The count
    // includes the terminator, so u8'ab' gives 3 and u8'é' gives 2. Either way `seen` becomes 1,
    // and the value is later cut to the last byte.
    if (kind == cpp_token_kind::UTF8CHAR && n > 1) {
      if (count_literal_chars(reader, token, cpp_token_kind::CHAR) > 2)
        cpp_report(reader, level_error, "multi-character literal cannot have an encoding prefix");
      else
        cpp_report(reader, level_error, "character not encodable in a single code unit");
      seen = 1;
      done = true;
    }
    if (!done && opts.is_cxx && n > 1) {
      const size_t chars = count_literal_chars(reader, token, kind);
      // Fewer characters than bytes means that at least one character took several bytes. 'é' in
      // UTF-8 has n = 2 and a count of 2, which is below 3, whereas 'ab' has a count of 3. A count
      // of 0 is a failed interpretation and says nothing.
      if (chars != 0 && chars < n + 1) {
        bool issued;
        if (chars <= 2)
          issued = cpp_report_pedwarning(
              reader, reason_pedantic,
              "character not encodable in a single execution character code unit");
        else
          issued = cpp_report_pedwarning(reader, reason_pedantic,
                                         "at least one character in a multi-character literal "
                                         "not encodable in a single execution character code "
                                         "unit");
        // A pedwarning that was not issued leaves `done` false, so the ordinary multi-character
        // checks below still run.
        if (issued) {
          seen = std::min(n, max_chars);
          done = true;
        }
      }
    }
    if (!done) {
      if (n > max_chars) {
        cpp_report(reader, level_warning,
                   "multi-character literal with %ld characters exceeds %<int%> size of %ld "
                   "bytes",
                   static_cast<long>(n), static_cast<long>(max_chars));
        seen = max_chars;
      } else if (n > 1 && opts.warn_multichar) {
        cpp_report_warning(reader, reason_multichar, "multi-character character constant");
      }
    }
    int64_t width;
    bool unsigned_value;
    // More than one character gives a signed value of int width. A single one has the width and
    // signedness of its character type, so '\xff' is -1 or 255 depending on unsigned_char.
    if (seen > 1) {
      width = opts.int_type_precision;
      unsigned_value = false;
    } else {
      width = w;
      unsigned_value =
          kind == cpp_token_kind::UTF8CHAR ? opts.unsigned_utf8char : opts.unsigned_char;
    }
    result = truncate_value(result, width, unsigned_value);
    *chars_seen = static_cast<unsigned>(seen);
    *unsignedp = unsigned_value;
  } else {
    const cset_converter& converter = *converter_for_token_kind(reader, kind);
    const int64_t big_w = converter.width;
    const size_t k = static_cast<size_t>(big_w / w);
    // `k` is the number of target bytes in one code unit, and the subtraction removes the
    // terminator. L'ab' with a 32-bit wchar_t fills 12 bytes, so 12 / 4 - 1 = 2.
    const size_t characters = k ? str.length / k - 1 : 0;
    if (characters == 0) {
      free(const_cast<uint8_t*>(str.text));
      return 0;
    }
    // The last code unit supplies the value: L'ab' yields 'b', and a surrogate pair yields its
    // second half.
    const uint8_t* last = str.text + (characters - 1) * k;
    const cppchar_t mask = w >= 32 ? ~cppchar_t{0} : (cppchar_t{1} << w) - 1;
    for (size_t i = 0; i < k; i++) {
      // Bytes are taken from the most significant down, whichever way the target stores them. The
      // little-endian bytes 00 de are read as de, then 00, giving 0xde00.
      const uint8_t unit = opts.bytes_big_endian ? last[i] : last[k - 1 - i];
      result = w >= 32 ? (unit & mask) : static_cast<cppchar_t>((result << w) | (unit & mask));
    }
    if (characters > 1) {
      // Counting with the CHAR kind tells one character spread over two units (count 2) from a
      // constant with several characters (count 3 or more).
      const char* message = count_literal_chars(reader, token, cpp_token_kind::CHAR) < 3
                                ? "character not encodable in a single code unit"
                                : "multi-character literal cannot have an encoding prefix";
      // Outside C++ this stays a warning. In C++ it is an error for the char16 and char32 kinds,
      // and for wide constants only within the language range tested here, which relies on the
      // order of the CLK_ constants.
      const bool error =
          opts.is_cxx && (kind != cpp_token_kind::WCHAR ||
                          (opts.language >= CLK_GNUCXX23 && opts.language <= CLK_CXX26));
      cpp_report(reader, error ? level_error : level_warning, message);
    }
    const bool unsigned_value = kind == cpp_token_kind::WCHAR ? opts.unsigned_wchar : true;
    result = truncate_value(result, big_w, unsigned_value);
    *chars_seen = 1;
    *unsignedp = unsigned_value;
  }
  free(const_cast<uint8_t*>(str.text));
  return result;
}

cpp_ident_node* interpret_identifier_ucns(cpp_processor* reader, const uint8_t* spelling,
                                          size_t length) {
  // A UCN spelling is never shorter than its UTF-8 form (6 bytes for 31 bits), but
  // \u{X} is 5 bytes: double the length plus slack covers every form.
  std::vector<uint8_t> scratch(length * 2 + 8);
  uint8_t* q = scratch.data();
  const uint8_t* p = spelling;
  const uint8_t* end = spelling + length;
  while (p < end) {
    // Bytes outside an escape, UTF-8 included, are copied as they stand. So is a lone backslash at
    // the very end, which has no letter to read.
    if (*p != '\\' || end - p < 2) {
      *q++ = *p++;
      continue;
    }
    p++;
    const uint8_t letter = *p++;
    cppchar_t code_point = 0;
    if (letter == 'u' && p < end && *p == '{') {
      p++;
      while (p < end && is_hex(*p))
        code_point = (code_point << 4) | hex_value(*p++);
      if (p < end && *p == '}')
        p++;
    } else if (letter == 'N') {
      if (p < end && *p == '{')
        p++;
      const uint8_t* name = p;
      while (p < end && *p != '}')
        p++;
      if (p < end) {
        const int32_t found =
            lookup_unicode_name(reinterpret_cast<const char*>(name), static_cast<size_t>(p - name),
                                uname2c_root(), nullptr);
        // A name that is not found becomes code point 1, which encodes normally, so no error is
        // reported at this point.
        code_point = found < 0 ? 1 : static_cast<cppchar_t>(found);
        p++;
      }
    } else {
      const int digits = letter == 'u' ? 4 : 8;
      for (int i = 0; i < digits && p < end && is_hex(*p); i++)
        code_point = (code_point << 4) | hex_value(*p++);
    }
    if (code_point == 0x24) {
      *q++ = 0x24;
      continue;
    }
    size_t left = static_cast<size_t>(scratch.data() + scratch.size() - q);
    // The encoder covers 31 bits; a wider value (only from a spelling the lexer did not
    // check) is an encoding failure like any other.
    if (code_point > 0x7FFFFFFF || encode_utf8_char(code_point, &q, &left) != 0) {
      // The encoder reports failure through its return value, so errno is set here to give the
      // message its cause. The UCN adds no bytes and the loop goes on: x\U80000000 ends as the
      // node for x.
      errno = E2BIG;
      cpp_report_errno(reader, level_error, "converting UCN to source character set");
    }
  }
  return cpp_lookup_identifier(reader, scratch.data(), static_cast<size_t>(q - scratch.data()));
}

bool check_identifier_char(cpp_processor* reader, const uint8_t** cursor, const uint8_t* limit,
                           int identifier_pos, normalize_state* state, cppchar_t* code_point) {
  const uint8_t* start = *cursor;
  size_t left = static_cast<size_t>(limit - start);
  cppchar_t c = 0;
  if (decode_utf8_char(cursor, &left, &c) != 0) {
    *code_point = 0;
    return false;
  }
  *code_point = c;
  if (identifier_pos != 0) {
    // As used here, class 0 does not belong in an identifier and class 2 may continue one but not
    // start it. `state` carries normalization data from one character to the next.
    const int cls = check_ucn_in_identifier(reader, c, state);
    const int bytes = static_cast<int>(*cursor - start);
    if (cls == 0) {
      if (!reader->options.is_cxx) {
        // In C the character simply ends the identifier.
        *cursor = start;
        return false;
      }
      // C++ reports the character yet still accepts it, so the cursor stays after it and the
      // function returns true. The byte count limits the printed text to this one character.
      cpp_report(reader, level_error, "extended character %.*s is not valid in an identifier",
                 bytes, reinterpret_cast<const char*>(start));
    } else if (cls == 2 && identifier_pos == 1) {
      cpp_report(reader, level_error,
                 "extended character %.*s is not valid at the start of an identifier", bytes,
                 reinterpret_cast<const char*>(start));
    }
  }
  return true;
}

// Applies the same character classes as check_identifier_char, but reports nothing and treats any
// misfit as a plain refusal.
bool is_valid_identifier(cpp_processor* reader, const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  if (*p == 0)
    return false;
  normalize_state state;
  bool first = true;
  if (is_ascii_letter(*p) || *p == '_') {
    // ASCII characters bypass check_ucn_in_identifier, so the state is updated by hand. A
    // combining mark that follows is then judged against the right starter.
    state.last_starter = *p;
    p++;
    first = false;
  }
  for (;;) {
    if (*p == 0)
      return true;
    // A digit in first position fails this test and is refused just below.
    if (!first && is_ascii_ident_char(*p)) {
      while (is_ascii_ident_char(*p))
        p++;
      state.last_starter = p[-1];
      state.last_class = 0;
      continue;
    }
    // Bytes under 0xC0 that get here are other ASCII characters or UTF-8 continuation bytes, and
    // neither can begin an extended character.
    if (*p < 0xC0 || !reader->options.extended_chars_ok)
      return false;
    size_t left = strlen(reinterpret_cast<const char*>(p));
    cppchar_t c = 0;
    if (decode_utf8_char(&p, &left, &c) != 0)
      return false;
    const int cls = check_ucn_in_identifier(reader, c, &state);
    if (!(cls == 1 || (cls == 2 && !first)))
      return false;
    first = false;
  }
}
