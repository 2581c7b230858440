// The pretty-printer: every text the drivers print (diagnostics, source quotes, JSON, SARIF,
// HTML, text art) is built here first. A printer owns an output buffer whose text grows on
// an obstack; it knows a line prefix and when to emit it, an indentation, a maximum line
// length at which it wraps at blanks, and the colour and hyperlink settings of its
// destination. Text reaches a C stream only when the caller flushes.
//
// Also here: quotes, colour-stop and hyperlink output, and the escaping of bytes shown
// inside quotes. The format engine (format.h) builds on these operations.
#pragma once

#include "libutil/obstack.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class pretty_printer;
class pp_token_list;
struct pp_formatted_chunks;
struct format_arguments;

// When the prefix is emitted: on the first line only (continuation lines are indented),
// never, or at the start of every line.
enum diagnostic_prefixing_rule : int32_t {
  prefix_once = 0,
  prefix_never = 1,
  prefix_every_line = 2,
};

// How hyperlinks are written: not at all, OSC 8 ended by ST (ESC \), or ended by BEL.
enum diagnostic_url_format : int32_t {
  url_format_none = 0,
  url_format_st = 1,
  url_format_bel = 2,
};
// "none", "st" or "bel"; another value is a failed consistency check.
const char* get_url_format_as_string(diagnostic_url_format format);

// Client decoder for directives the format engine does not know. spec points at the
// conversion character; precision is the length code (0 none, 1 l, 2 ll, 3 z, 4 t); quote
// points at the directive's q flag. Returns true when it handled the conversion.
using printer_fn = bool (*)(pretty_printer* pp, format_arguments* args, const char* spec,
                            int precision, bool wide, bool plus, bool hash, bool* quote,
                            pp_token_list& formatted);

// Runs once at the end of the second phase of every format.
class format_postprocessor {
public:
  virtual ~format_postprocessor() = default;
  virtual format_postprocessor* clone() const = 0;
  virtual void handle(pretty_printer* pp) = 0;
};

// Replaces the default output of formatted tokens in the third phase.
class token_printer {
public:
  virtual ~token_printer() = default;
  virtual void print_tokens(pretty_printer* pp, const pp_token_list& tokens) = 0;
};

struct output_buffer {
  obstack m_formatted_obstack; // the output text, one growing object
  obstack m_chunk_obstack;     // per-message formatting state, released in one step
  obstack* m_obstack;          // where text operations append
  pp_formatted_chunks* m_cur_formatted_chunks;
  FILE* m_stream;
  int32_t m_line_length; // bytes on the current line, not display columns
  char m_digit_buffer[128];
  bool m_flush_p;
};

void output_buffer_init(output_buffer* buffer);
void output_buffer_free_obstacks(output_buffer* buffer);
// Raw append: no prefix, no wrapping; keeps the line length.
void output_buffer_append(output_buffer* buffer, const char* start, size_t length);
// NUL-terminates the current object (the NUL stays in it) and returns its start.
const char* output_buffer_text(output_buffer* buffer);
const char* output_buffer_last_char(output_buffer* buffer);
void output_buffer_dump(const output_buffer* buffer, FILE* stream, int indent);
// The dump to standard error, for use from a debugger.
void output_buffer_debug(const output_buffer* buffer);

class pretty_printer {
public:
  // pretty_printer_init: a printer writing to standard error that wraps at maximum_length
  // (0: never wraps).
  explicit pretty_printer(int maximum_length = 0);
  // pretty_printer_copy: same settings, a fresh empty buffer, no prefix; wraps at the
  // other's effective maximum length.
  pretty_printer(const pretty_printer& other);
  pretty_printer& operator=(const pretty_printer&) = delete;
  // pretty_printer_release
  virtual ~pretty_printer();
  virtual pretty_printer* clone() const;

  output_buffer* m_buffer;
  char* prefix = nullptr; // owned
  int32_t pending_space = 0;
  int32_t maximum_length = 0; // derived from wrap_width; see pp_update_maximum_length
  int32_t indentation = 0;
  diagnostic_prefixing_rule prefix_rule = prefix_once;
  int32_t wrap_width = 0; // 0 or less: no wrapping
  printer_fn m_format_decoder = nullptr;
  format_postprocessor* m_format_postprocessor = nullptr; // owned
  token_printer* m_token_printer = nullptr;               // not owned
  bool emitted_prefix = false;
  bool need_newline = false;
  bool translate_identifiers = true;
  bool m_show_color = false;
  bool show_highlight_colors = false;
  diagnostic_url_format m_url_format = url_format_none;
  bool skipping_null_url = false;
};

inline bool pp_is_wrapping_line(const pretty_printer* pp) {
  return pp->wrap_width > 0;
}

// Prefix and line geometry.
void pp_replace_prefix(pretty_printer* pp, char* new_prefix);
char* pp_release_prefix(pretty_printer* pp);
void pp_destroy_prefix(pretty_printer* pp);
void pp_set_wrap_width(pretty_printer* pp, int width);
void pp_update_maximum_length(pretty_printer* pp);
int pp_remaining_width(const pretty_printer* pp);
void pp_emit_line_prefix(pretty_printer* pp);
void pp_append_spaces(pretty_printer* pp);
void pp_newline_with_indent(pretty_printer* pp, int n);

// Appending text to the buffer's current obstack.
void pp_append_string(pretty_printer* pp, const char* text);
void pp_write_range(pretty_printer* pp, const char* start, const char* end);
void pp_append_bytes(pretty_printer* pp, const char* text, size_t length);
void pp_append_range(pretty_printer* pp, const char* start, const char* end);
void pp_wrap_range(pretty_printer* pp, const char* start, const char* end);
void pp_append_char(pretty_printer* pp, int c);
void pp_append_space(pretty_printer* pp);
void pp_append_separator(pretty_printer* pp, int c);
void pp_flush_pending_space(pretty_printer* pp);
void pp_append_newline(pretty_printer* pp);
void pp_append_unicode(pretty_printer* pp, uint32_t code_point);
void pp_append_wide_integer(pretty_printer* pp, int64_t value);
void pp_append_wide_integer_at(pretty_printer* pp, const int64_t* value);
void pp_append_unsigned_wide_integer_at(pretty_printer* pp, const uint64_t* value);
void pp_append_unsigned_short_at(pretty_printer* pp, const uint16_t* value);

// Reading, discarding and flushing.
const char* pp_get_formatted_text(pretty_printer* pp);
void pp_discard_output(pretty_printer* pp);
void pp_write_to_stream(pretty_printer* pp);
void pp_flush_to_stream(pretty_printer* pp);
void pretty_printer_flush_stream(pretty_printer* pp);
void pp_newline_and_flush(pretty_printer* pp);
void pp_write_escaped_text_to_stream(pretty_printer* pp);
void pp_write_text_as_dot_label_to_stream(pretty_printer* pp, bool for_record);

// Width of text in the current locale's multibyte encoding, as wcswidth gives it (0 for
// text that does not convert).
int mbs_display_width(const char* text);
char* spaces_as_wide_as(const char* text);

void pp_dump(const pretty_printer* pp, FILE* stream, int indent);
// The dump to standard error, for use from a debugger.
void pp_debug(const pretty_printer* pp);

// Quotes: the open quote then the "quote" colour's start; the colour stop then the close
// quote. The quote characters are those of init_locale_and_quotes.
void pp_begin_quote(pretty_printer* pp, bool show_color);
void pp_end_quote(pretty_printer* pp, bool show_color);

// OSC 8 hyperlinks by the printer's URL format. A null address writes nothing and makes the
// matching end_url write nothing. Links do not nest.
void begin_url(pretty_printer* pp, const char* address);
void end_url(pretty_printer* pp);
const char* get_end_url_string(diagnostic_url_format format);

// Appends length bytes (-1: up to the NUL) keeping printable ASCII and valid UTF-8
// sequences and writing every other byte as "\xNN".
void pp_append_escaped(pretty_printer* pp, const char* text, ptrdiff_t length);

// Decodes one UTF-8 sequence of up to six bytes in shortest form, not a surrogate. Returns
// the length (1 to 6) and stores the value, or returns 0 and stores -1.
int decode_utf8_sequence(const unsigned char* bytes, size_t available, int32_t* code_point);
