// The printer object, its output buffer, plain text operations, flushing and dumps; quotes,
// hyperlinks and escaping. See pretty_print.h.
#include "libpp/pretty-print/pretty_print.h"

#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/intl.h"
#include "libpp/pretty-print/pp_check.h"
#include "libutil/dump.h"
#include "libutil/memory.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// ---- Output buffer ----

void output_buffer_init(output_buffer* buffer) {
  // Size and alignment 0 pick the obstack defaults. Both obstacks must later pass through
  // output_buffer_free_obstacks.
  _obstack_begin(&buffer->m_formatted_obstack, 0, 0, malloc_or_exit, std::free);
  _obstack_begin(&buffer->m_chunk_obstack, 0, 0, malloc_or_exit, std::free);
  buffer->m_obstack = &buffer->m_formatted_obstack;
  buffer->m_cur_formatted_chunks = nullptr;
  buffer->m_stream = stderr;
  buffer->m_line_length = 0;
  std::memset(buffer->m_digit_buffer, 0, sizeof buffer->m_digit_buffer);
  buffer->m_flush_p = true;
}

// Freeing down to nullptr leaves the obstacks uninitialised, so the buffer needs
// output_buffer_init before another append.
void output_buffer_free_obstacks(output_buffer* buffer) {
  _obstack_free(&buffer->m_chunk_obstack, nullptr);
  _obstack_free(&buffer->m_formatted_obstack, nullptr);
}

void output_buffer_append(output_buffer* buffer, const char* start, size_t length) {
  obstack_grow(buffer->m_obstack, start, length);
  for (size_t i = 0; i < length; ++i) {
    if (start[i] == '\n')
      buffer->m_line_length = 0;
    else
      ++buffer->m_line_length;
  }
}

// The object may move as it grows, so the pointer holds only until the next append. Text appended
// later lands behind the NUL, hidden from C string readers until pp_discard_output empties the
// object.
const char* output_buffer_text(output_buffer* buffer) {
  obstack_1grow(buffer->m_obstack, '\0');
  return static_cast<const char*>(obstack_base(buffer->m_obstack));
}

const char* output_buffer_last_char(output_buffer* buffer) {
  obstack* ob = buffer->m_obstack;
  // An empty object has no last byte. After output_buffer_text the last byte is the NUL.
  if (obstack_object_size(ob) == 0)
    return nullptr;
  return static_cast<const char*>(obstack_next_free(ob)) - 1;
}

// ---- Printer ----

pretty_printer::pretty_printer(int max_length)
    : m_buffer(static_cast<output_buffer*>(calloc_or_exit(1, sizeof(output_buffer)))),
      maximum_length(max_length), wrap_width(max_length) {
  output_buffer_init(m_buffer);
}

// The copy takes the effective width as its own wrap_width: a printer with width 40 and a 15-byte
// prefix on every line has maximum_length 72, and its copy, without a prefix, wraps at 72. The
// token printer is shared; the postprocessor is cloned because each printer deletes its own.
pretty_printer::pretty_printer(const pretty_printer& other)
    : m_buffer(static_cast<output_buffer*>(calloc_or_exit(1, sizeof(output_buffer)))),
      pending_space(other.pending_space), maximum_length(other.maximum_length),
      indentation(other.indentation), prefix_rule(other.prefix_rule),
      wrap_width(other.maximum_length), m_format_decoder(other.m_format_decoder),
      m_token_printer(other.m_token_printer), emitted_prefix(other.emitted_prefix),
      need_newline(other.need_newline), translate_identifiers(other.translate_identifiers),
      m_show_color(other.m_show_color), show_highlight_colors(other.show_highlight_colors),
      m_url_format(other.m_url_format) {
  output_buffer_init(m_buffer);
  pp_update_maximum_length(this);
  emitted_prefix = false;
  indentation = 0;
  skipping_null_url = false;
  if (other.m_format_postprocessor)
    m_format_postprocessor = other.m_format_postprocessor->clone();
}

// The prefix must be malloc memory and the postprocessor must come from new. The obstacks live
// inside m_buffer, so they are freed before it.
pretty_printer::~pretty_printer() {
  output_buffer_free_obstacks(m_buffer);
  std::free(m_buffer);
  std::free(prefix);
  delete m_format_postprocessor;
}

pretty_printer* pretty_printer::clone() const {
  return new pretty_printer(*this);
}

// ---- Prefix and geometry ----

void pp_update_maximum_length(pretty_printer* pp) {
  // Only a prefix repeated on every line cuts into the text width. Code that sets prefix_rule
  // directly must call this again.
  if (!pp_is_wrapping_line(pp) || pp->prefix_rule != prefix_every_line) {
    pp->maximum_length = pp->wrap_width;
    return;
  }
  // With wrap_width 80, a 60-byte prefix leaves 20, so maximum_length becomes 112; a 3-byte prefix
  // leaves 77 and the limit stays 80.
  int prefix_length = pp->prefix ? static_cast<int>(std::strlen(pp->prefix)) : 0;
  // A very long prefix still leaves at least 32 bytes for text.
  if (pp->wrap_width - prefix_length < 32)
    pp->maximum_length = pp->wrap_width + 32;
  else
    pp->maximum_length = pp->wrap_width;
}

// Takes ownership of new_prefix, which must be malloc memory and not the prefix already held, as
// that one is freed first.
void pp_replace_prefix(pretty_printer* pp, char* new_prefix) {
  std::free(pp->prefix);
  pp->prefix = new_prefix;
  pp_update_maximum_length(pp);
  // The next line then starts with the new prefix, and under prefix_once the 3 added to the
  // indentation counts from zero again.
  pp->emitted_prefix = false;
  pp->indentation = 0;
}

// The caller must free the string. maximum_length keeps its value until the next
// pp_update_maximum_length.
char* pp_release_prefix(pretty_printer* pp) {
  char* p = pp->prefix;
  pp->prefix = nullptr;
  return p;
}

void pp_destroy_prefix(pretty_printer* pp) {
  std::free(pp->prefix);
  pp->prefix = nullptr;
}

void pp_set_wrap_width(pretty_printer* pp, int width) {
  pp->wrap_width = width;
  pp_update_maximum_length(pp);
}

// Zero or below once the line is full. With a maximum of 0 it is negative for a non-empty line, so
// callers check pp_is_wrapping_line first.
int pp_remaining_width(const pretty_printer* pp) {
  return pp->maximum_length - pp->m_buffer->m_line_length;
}

void pp_emit_line_prefix(pretty_printer* pp) {
  if (!pp->prefix)
    return;
  switch (pp->prefix_rule) {
  case prefix_never:
    return;
  case prefix_once:
    // Later lines get blanks in place of the prefix. The first emission added 3 to the
    // indentation, so lines after "p: " start with three spaces.
    if (pp->emitted_prefix) {
      pp_append_spaces(pp);
      return;
    }
    pp->indentation += 3;
    break;
  case prefix_every_line:
    break;
  }
  // Appended raw, because pp_append_string would come back here through pp_append_range while the
  // line is still empty.
  output_buffer_append(pp->m_buffer, pp->prefix, std::strlen(pp->prefix));
  pp->emitted_prefix = true;
}

void pp_append_spaces(pretty_printer* pp) {
  for (int i = 0; i < pp->indentation; ++i)
    pp_append_space(pp);
}

// n stays in the indentation for later lines. The blanks are appended raw and cannot wrap; once
// there is one, the line is not empty and pp_append_range puts no prefix on it.
void pp_newline_with_indent(pretty_printer* pp, int n) {
  pp->indentation += n;
  pp_append_newline(pp);
  for (int i = 0; i < pp->indentation; ++i)
    output_buffer_append(pp->m_buffer, " ", 1);
  pp->need_newline = false;
}

// ---- Appending ----

void pp_append_range(pretty_printer* pp, const char* start, const char* end) {
  // The prefix waits until text reaches an empty line, so a trailing newline leaves no dangling
  // prefix. An empty range triggers it too, which puts the prefix ahead of a blank that
  // pp_wrap_range finds at a line start.
  if (pp->m_buffer->m_line_length == 0) {
    pp_emit_line_prefix(pp);
    if (pp_is_wrapping_line(pp))
      while (start != end && *start == ' ')
        ++start;
  }
  output_buffer_append(pp->m_buffer, start, static_cast<size_t>(end - start));
}

void pp_wrap_range(pretty_printer* pp, const char* start, const char* end) {
  bool wrapping = pp_is_wrapping_line(pp);
  while (start != end) {
    const char* word_end = start;
    while (word_end != end && *word_end != ' ' && *word_end != '\t' && *word_end != '\n')
      ++word_end;
    // A word needs one spare byte: at width 20 with 16 bytes used, a 4-byte word moves to the next
    // line. A word longer than a line is not split.
    if (wrapping && word_end - start >= pp_remaining_width(pp))
      pp_append_newline(pp);
    pp_append_range(pp, start, word_end);
    start = word_end;
    if (start != end && (*start == ' ' || *start == '\t')) {
      pp_append_space(pp);
      ++start;
    }
    if (start != end && *start == '\n') {
      pp_append_newline(pp);
      ++start;
    }
  }
}

void pp_write_range(pretty_printer* pp, const char* start, const char* end) {
  // Without wrapping the range goes out whole, so newlines inside it bring no prefix, even under
  // prefix_every_line.
  if (pp_is_wrapping_line(pp))
    pp_wrap_range(pp, start, end);
  else
    pp_append_range(pp, start, end);
}

void pp_append_string(pretty_printer* pp, const char* text) {
  pp_write_range(pp, text, text + std::strlen(text));
}

void pp_append_bytes(pretty_printer* pp, const char* text, size_t length) {
  pp_write_range(pp, text, text + length);
}

void pp_append_char(pretty_printer* pp, int c) {
  auto byte = static_cast<unsigned char>(c);
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so no break goes before them. At width
  // 4, "abc\xc3" fills the line, \xa9 still joins it as a fifth byte, and the next lead byte
  // breaks.
  if (pp_is_wrapping_line(pp) && (byte & 0xc0) != 0x80 && pp_remaining_width(pp) <= 0) {
    pp_append_newline(pp);
    // The newline stands in for the blank, which would otherwise open the next line.
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r')
      return;
  }
  obstack_1grow(pp->m_buffer->m_obstack, byte);
  ++pp->m_buffer->m_line_length;
}

void pp_append_space(pretty_printer* pp) {
  if (pp_is_wrapping_line(pp) && pp_remaining_width(pp) <= 0) {
    pp_append_newline(pp);
    return;
  }
  obstack_1grow(pp->m_buffer->m_obstack, ' ');
  ++pp->m_buffer->m_line_length;
}

void pp_append_separator(pretty_printer* pp, int c) {
  pp_append_char(pp, c);
  pp_append_space(pp);
}

void pp_flush_pending_space(pretty_printer* pp) {
  if (pp->pending_space) {
    pp_append_space(pp);
    pp->pending_space = 0;
  }
}

void pp_append_newline(pretty_printer* pp) {
  obstack_1grow(pp->m_buffer->m_obstack, '\n');
  pp->need_newline = false;
  pp->m_buffer->m_line_length = 0;
}

void pp_append_unicode(pretty_printer* pp, uint32_t c) {
  // limits[n] holds the bits that do not fit in the lead byte after n continuation bytes, masks[n]
  // the marker bits of that lead byte.
  static const unsigned char limits[6] = {0x80, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe};
  static const unsigned char masks[6] = {0x00, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc};
  char bytes[6];
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    output_buffer_append(pp->m_buffer, bytes, 1);
    return;
  }
  size_t n = 0;
  char* p = bytes + sizeof bytes;
  // Fills the array from its end, low six bits first. For 0x20ac it stores 0xac and 0x82, which
  // leaves 2; that fits beside 0xe0, so the lead byte is 0xe2. The bound on n keeps the result
  // within six bytes.
  do {
    *--p = static_cast<char>(0x80 | (c & 0x3f));
    c >>= 6;
    ++n;
  } while (n < 5 && (c >= 0x3f || (c & limits[n])));
  *--p = static_cast<char>(masks[n] | c);
  output_buffer_append(pp->m_buffer, p, n + 1);
}

// The digits go through pp_append_string, so a wrapping line moves the number as one word. At most
// 20 characters are needed.
void pp_append_wide_integer(pretty_printer* pp, int64_t value) {
  std::snprintf(pp->m_buffer->m_digit_buffer, sizeof pp->m_buffer->m_digit_buffer, "%" PRId64,
                value);
  pp_append_string(pp, pp->m_buffer->m_digit_buffer);
}

void pp_append_wide_integer_at(pretty_printer* pp, const int64_t* value) {
  pp_append_wide_integer(pp, *value);
}

void pp_append_unsigned_wide_integer_at(pretty_printer* pp, const uint64_t* value) {
  std::snprintf(pp->m_buffer->m_digit_buffer, sizeof pp->m_buffer->m_digit_buffer, "%" PRIu64,
                *value);
  pp_append_string(pp, pp->m_buffer->m_digit_buffer);
}

void pp_append_unsigned_short_at(pretty_printer* pp, const uint16_t* value) {
  std::snprintf(pp->m_buffer->m_digit_buffer, sizeof pp->m_buffer->m_digit_buffer, "%u",
                static_cast<unsigned>(*value));
  pp_append_string(pp, pp->m_buffer->m_digit_buffer);
}

// ---- Reading and flushing ----

const char* pp_get_formatted_text(pretty_printer* pp) {
  return output_buffer_text(pp->m_buffer);
}

// Restarts the current object empty, embedded NULs included. It works on whichever obstack
// m_obstack points to, and objects finished earlier stay.
void pp_discard_output(pretty_printer* pp) {
  obstack* ob = pp->m_buffer->m_obstack;
  obstack_free(ob, obstack_base(ob));
  pp->m_buffer->m_line_length = 0;
}

void pp_write_to_stream(pretty_printer* pp) {
  // fputs stops at the first NUL, so after pp_get_formatted_text the buffer must be discarded
  // before more text is appended for output.
  std::fputs(output_buffer_text(pp->m_buffer), pp->m_buffer->m_stream);
  pp_discard_output(pp);
}

// The line state is reset even when m_flush_p is false; the text then stays buffered.
// pretty_printer_flush_stream writes regardless of the flag.
void pp_flush_to_stream(pretty_printer* pp) {
  pp->emitted_prefix = false;
  pp->indentation = 0;
  if (pp->m_buffer->m_flush_p) {
    pp_write_to_stream(pp);
    std::fflush(pp->m_buffer->m_stream);
  }
}

void pretty_printer_flush_stream(pretty_printer* pp) {
  pp->emitted_prefix = false;
  pp->indentation = 0;
  pp_write_to_stream(pp);
  std::fflush(pp->m_buffer->m_stream);
}

void pp_newline_and_flush(pretty_printer* pp) {
  pp_append_newline(pp);
  pp_flush_to_stream(pp);
  pp->need_newline = false;
}

// Escapes on the way out, then discards the buffered text. It does not fflush the stream.
void pp_write_escaped_text_to_stream(pretty_printer* pp) {
  FILE* f = pp->m_buffer->m_stream;
  for (const char* p = output_buffer_text(pp->m_buffer); *p; ++p) {
    switch (*p) {
    case '"':
      std::fputs("&quot;", f);
      break;
    case '&':
      std::fputs("&amp;", f);
      break;
    case '<':
      std::fputs("&lt;", f);
      break;
    case '>':
      std::fputs("&gt;", f);
      break;
    default:
      std::fputc(static_cast<unsigned char>(*p), f);
    }
  }
  pp_discard_output(pp);
}

// Every backslash of the text is escaped, so the label never ends in a lone backslash.
void pp_write_text_as_dot_label_to_stream(pretty_printer* pp, bool for_record) {
  FILE* f = pp->m_buffer->m_stream;
  for (const char* p = output_buffer_text(pp->m_buffer); *p; ++p) {
    char c = *p;
    switch (c) {
    // In DOT, \l ends a left-justified line, and a backslash before a newline continues the quoted
    // string. The continue skips the fputc below, which would write the newline again.
    case '\n':
      std::fputs("\\l\\\n", f);
      continue;
    case '"':
    case '\\':
      std::fputc('\\', f);
      break;
    case '|':
    case '{':
    case '}':
    case '<':
    case '>':
    case ' ':
      if (for_record)
        std::fputc('\\', f);
      break;
    default:
      break;
    }
    std::fputc(static_cast<unsigned char>(c), f);
  }
  pp_discard_output(pp);
}

int mbs_display_width(const char* text) {
  // The first call only measures. Text that does not convert counts as width 0, and so does text
  // for which wcswidth returns -1 because of a non-printable character.
  size_t n = std::mbstowcs(nullptr, text, 0);
  if (n == static_cast<size_t>(-1))
    return 0;
  auto* wide = new_array_or_exit<wchar_t>(n + 1);
  std::mbstowcs(wide, text, n + 1);
  int width = wcswidth(wide, n);
  std::free(wide);
  return width < 0 ? 0 : width;
}

// The caller frees the result with std::free. Width 0 gives an empty string.
char* spaces_as_wide_as(const char* text) {
  int width = mbs_display_width(text);
  char* spaces = static_cast<char*>(malloc_or_exit(static_cast<size_t>(width) + 1));
  std::memset(spaces, ' ', static_cast<size_t>(width));
  spaces[width] = '\0';
  return spaces;
}

// ---- Dumps ----

const char* get_url_format_as_string(diagnostic_url_format format) {
  switch (format) {
  case url_format_none:
    return "none";
  case url_format_st:
    return "st";
  case url_format_bel:
    return "bel";
  }
  // Reached only by a value outside the enumerators, such as a cast 3.
  PP_CHECK(false);
  return nullptr;
}

namespace {
void hex_dump(FILE* stream, int indent, const unsigned char* data, size_t size) {
  for (size_t offset = 0; offset < size; offset += 16) {
    std::fprintf(stream, "%*s%08lx: ", indent, "", static_cast<unsigned long>(offset));
    for (size_t i = 0; i < 16; ++i) {
      if (offset + i < size)
        std::fprintf(stream, "%02x ", data[offset + i]);
      else
        std::fputs("   ", stream);
    }
    std::fputs("| ", stream);
    for (size_t i = 0; i < 16 && offset + i < size; ++i) {
      unsigned char c = data[offset + i];
      std::fputc(c >= 0x20 && c < 0x7f ? c : '.', stream);
    }
    std::fputc('\n', stream);
  }
}

void dump_obstack_object(FILE* stream, int indent, const char* name, const obstack* ob) {
  size_t size = obstack_object_size(ob);
  std::fprintf(stream, "%*s%s current object: length %li:\n", indent, "", name,
               static_cast<long>(size));
  hex_dump(stream, indent + 2, static_cast<const unsigned char*>(obstack_base(ob)), size);
}
} // namespace

void output_buffer_dump(const output_buffer* buffer, FILE* stream, int indent) {
  dump_obstack_object(stream, indent, "m_formatted_obstack", &buffer->m_formatted_obstack);
  dump_obstack_object(stream, indent, "m_chunk_obstack", &buffer->m_chunk_obstack);
  int depth = 0;
  // Depth 0 is the current entry; the ones it was stacked on follow through m_prev.
  for (const pp_formatted_chunks* c = buffer->m_cur_formatted_chunks; c; c = c->m_prev) {
    std::fprintf(stream, "%*spp_formatted_chunks: depth %i\n", indent, "", depth++);
    pp_formatted_chunks_dump(c, stream, indent + 2);
  }
}

void output_buffer_debug(const output_buffer* buffer) {
  output_buffer_dump(buffer, stderr, 0);
}

void pp_debug(const pretty_printer* pp) {
  pp_dump(pp, stderr, 0);
}

void pp_dump(const pretty_printer* pp, FILE* stream, int indent) {
  auto ind = static_cast<unsigned>(indent);
  dump_bool_field(stream, ind, "m_show_color", pp->m_show_color);
  dump_string_field(stream, ind, "m_url_format", get_url_format_as_string(pp->m_url_format));
  dump_heading(stream, ind, "m_buffer");
  if (pp->m_buffer)
    output_buffer_dump(pp->m_buffer, stream, indent + 2);
  else
    dump_none(stream, ind + 2);
}

// ---- Quotes, hyperlinks, escaping ----

void pp_begin_quote(pretty_printer* pp, bool show_color) {
  // The colour starts after the open quote and stops before the close quote, so the marks stay
  // uncoloured. Colour codes count towards the line length in bytes although they take no columns.
  pp_append_string(pp, open_quote);
  pp_append_string(pp, color_start_code(show_color, "quote"));
}

void pp_end_quote(pretty_printer* pp, bool show_color) {
  pp_append_string(pp, color_stop_code(show_color));
  pp_append_string(pp, close_quote);
}

const char* get_end_url_string(diagnostic_url_format format) {
  static const char* const end_strings[2] = {"\033]8;;\033\\", "\033]8;;\a"};
  // Keeps the index in range: url_format_none would give -1.
  PP_CHECK(format == url_format_st || format == url_format_bel);
  return end_strings[format - url_format_st];
}

void begin_url(pretty_printer* pp, const char* address) {
  // The flag is set whatever the URL format, and the matching end_url clears it. It is one flag,
  // not a counter, so links cannot nest.
  if (!address) {
    pp->skipping_null_url = true;
    return;
  }
  switch (pp->m_url_format) {
  case url_format_none:
    return;
  case url_format_st:
    pp_append_string(pp, "\033]8;;");
    pp_append_string(pp, address);
    pp_append_string(pp, "\033\\");
    return;
  case url_format_bel:
    pp_append_string(pp, "\033]8;;");
    pp_append_string(pp, address);
    pp_append_string(pp, "\a");
    return;
  }
  PP_CHECK(false);
}

void end_url(pretty_printer* pp) {
  if (pp->skipping_null_url) {
    pp->skipping_null_url = false;
    return;
  }
  // Must come before get_end_url_string, whose check rejects url_format_none.
  if (pp->m_url_format == url_format_none)
    return;
  pp_append_string(pp, get_end_url_string(pp->m_url_format));
}

int decode_utf8_sequence(const unsigned char* bytes, size_t available, int32_t* code_point) {
  // minimum[n] is the smallest value that needs n bytes. "\xc0\x80" decodes to 0, below 0x80, and
  // is rejected as overlong.
  static const int32_t minimum[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  *code_point = -1;
  if (available == 0)
    return 0;
  unsigned char lead = bytes[0];
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  size_t n = 0;
  // The count of leading one bits gives the sequence length. 0x80 gives 1, a stray continuation
  // byte, and 0xfe gives 7; both are rejected, as is a sequence cut short by available.
  while (n < 8 && (lead & (0x80u >> n)))
    ++n;
  if (n < 2 || n > 6 || n > available)
    return 0;
  // For 0xc3 0xa9 the lead byte keeps 3, and (3 << 6) | 0x29 gives 0xe9. Six bytes carry at most
  // 31 bits, so value cannot turn negative.
  int32_t value = lead & (0x7f >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((bytes[i] & 0xc0) != 0x80)
      return 0;
    value = (value << 6) | (bytes[i] & 0x3f);
  }
  if (value < minimum[n] || (value >= 0xd800 && value <= 0xdfff))
    return 0;
  *code_point = value;
  return static_cast<int>(n);
}

void pp_append_escaped(pretty_printer* pp, const char* text, ptrdiff_t length) {
  size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t run = 0; // start of the pending run of kept bytes
  size_t i = 0;
  while (i < size) {
    unsigned char c = bytes[i];
    if (c >= 0x20 && c <= 0x7e) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      int32_t cp;
      int n = decode_utf8_sequence(bytes + i, size - i, &cp);
      if (n > 0) {
        i += static_cast<size_t>(n);
        continue;
      }
    }
    // The kept bytes must go out before the escape to preserve the order of the text.
    pp_write_range(pp, text + run, text + i);
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    pp_append_string(pp, escape);
    // Steps over this byte alone, so decoding restarts at the next one: a truncated "\xe2\x82"
    // comes out as two escapes.
    run = ++i;
  }
  pp_write_range(pp, text + run, text + size);
}
