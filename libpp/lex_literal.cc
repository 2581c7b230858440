// String and character literals, header names and raw strings. A literal's token keeps its
// whole spelling (prefix, quotes, delimiter, suffix); escapes are interpreted later. Inside a
// raw string the line cleaner's splices and trigraph replacements are undone, so the token
// holds exactly the characters written, collected across lines when the string spans them.
#include <cstring>

#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/symtab.h"
#include "libutil/check.h"

namespace {

// This works only while tk lists the encodings of STRING and of CHAR in the order none, L, u, U,
// u8.
tk kind_at(tk base, int offset) {
  return static_cast<tk>(static_cast<int>(base) + offset);
}

// The identifier's node as a suffix after a literal, or nullptr (the position is then
// back at `end`).
cpp_ident_node* take_suffix(cpp_processor* reader, location_t location, const uint8_t* end) {
  // On success the position is left after the suffix. A macro name that check_suffix_macro rejects
  // is given back, so it is lexed again as a token of its own and can expand.
  cpp_input_buffer* buffer = reader->current_buffer;
  buffer->position = end;
  normalize_state state;
  cpp_ident_node* node = scan_suffix_identifier(reader, &state);
  if (node == nullptr || check_suffix_macro(reader, location, end, node)) {
    buffer->position = end;
    return nullptr;
  }
  if (state.level > reader->options.normalization_level) {
    // The suffix alone is spelled for the report.
    cpp_lexeme name{};
    name.location = location;
    name.kind = kind_byte(tk::NAME);
    name.value.identifier.node = node;
    name.value.identifier.spelling = node;
    check_normalization(reader, &name, &state, true);
  }
  return node;
}

// Without user-defined literals: a macro name right after a literal is a C++11 problem.
void warn_macro_after_literal(cpp_processor* reader, location_t location, const uint8_t* end) {
  cpp_input_buffer* buffer = reader->current_buffer;
  buffer->position = end;
  normalize_state state;
  cpp_ident_node* node = scan_suffix_identifier(reader, &state);
  // The identifier was only peeked at; it is lexed again as the next token.
  buffer->position = end;
  if (node != nullptr &&
      (node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO))
    cpp_report_warning_with_line(reader, reason_cxx11_compat, location, 0,
                                 "C++11 requires a space between string literal and macro");
}

// The token text: `head` bytes, then the suffix's spelling, NUL-terminated.
void set_literal_text(cpp_processor* reader, cpp_lexeme* token, const uint8_t* head, size_t length,
                      const cpp_ident_node* suffix) {
  // The length leaves out the NUL: u"a" with suffix _x takes 4 + 2 + 1 bytes and has length 6.
  size_t suffix_length = suffix != nullptr ? suffix->entry.length : 0;
  uint8_t* text = alloc_unaligned(reader, length + suffix_length + 1);
  std::memcpy(text, head, length);
  if (suffix_length != 0)
    std::memcpy(text + length, suffix->entry.spelling, suffix_length);
  text[length + suffix_length] = 0;
  token->value.text.text = text;
  token->value.text.length = static_cast<uint32_t>(length + suffix_length);
}

// Raw string text collected across lines and undone notes, in a chain of pool buffers.
// Restored characters are appended to the last buffer and read back from there before
// the scanner reads on in the line.
struct literal_accumulator {
  // The chain holds the token's text in order, each buffer filled from its base to its front, and
  // total is the sum of those parts.
  pool_buffer* first = nullptr;
  pool_buffer* last = nullptr;
  const uint8_t* read = nullptr; // restored characters still to scan, up to last->front
  size_t total = 0;

  void make_room(cpp_processor* reader, size_t n) {
    // A request has to fit in one piece. If the last buffer is too short, its unused tail is left
    // and a new buffer is linked on.
    if (last != nullptr && pool_buffer_room(last) >= n)
      return;
    pool_buffer* fresh = get_pool_buffer(reader, n);
    if (last == nullptr)
      first = fresh;
    else
      last->next = fresh;
    last = fresh;
  }
  void append(cpp_processor* reader, const uint8_t* bytes, size_t n) {
    if (n == 0)
      return;
    make_room(reader, n);
    std::memcpy(last->front, bytes, n);
    last->front += n;
    total += n;
  }
  void append_char(uint8_t c) {
    *last->front++ = c;
    total++;
  }
  // Room for up to four restored characters, to be read from the free front.
  void begin_reading(cpp_processor* reader) {
    make_room(reader, 4);
    // Characters appended after this point are both stored as token text and waiting to be
    // scanned, so the scanner must not append them a second time.
    read = last->front;
  }
  bool restored_waiting() const { return read != nullptr && read < last->front; }
  uint8_t take_restored() {
    uint8_t c = *read++;
    if (read == last->front)
      read = nullptr;
    return c;
  }
};

bool delimiter_char_ok(const cpp_option_set& o, uint8_t c) {
  // The range shuts out space, control characters and bytes above ASCII. Refusing ')' also matters
  // to the end matching in lex_raw_string.
  if (c < 0x21 || c > 0x7E || c == '(' || c == ')' || c == '\\')
    return false;
  if (c == '$' || c == '@' || c == '`')
    return o.is_cxx ? o.language >= CLK_GNUCXX26 : o.c23_basic_ucns != 0;
  return true;
}

constexpr size_t max_delimiter = 16;

// `base` is the literal's first byte, `r` its "R".
void lex_raw_string(cpp_processor* reader, cpp_lexeme* token, const uint8_t* base, const uint8_t* r,
                    tk kind) {
  const cpp_option_set& o = reader->options;
  cpp_input_buffer* buffer = reader->current_buffer;
  // The token's location is overwritten if the input ends inside the string, and the error must
  // still point at the start.
  const location_t start_location = token->location;
  const bool bidi = o.bidi_warning != 0;
  const bool utf8 = o.invalid_utf8_warning != 0;
  const uint8_t* pos = r + 2;
  // Notes before the opening quote's successor belong to the prefix. They are skipped here without
  // touching next_note, so process_line_notes still handles them.
  uint32_t note = buffer->next_note;
  while (note < buffer->notes_used && buffer->notes[note].position < pos &&
         buffer->notes[note].kind != '\n')
    ++note;

  literal_accumulator acc;
  uint8_t delimiter[max_delimiter];
  size_t delimiter_length = 0;
  enum { in_delimiter, in_body, after_error } phase = in_delimiter;
  // It is 0 outside a candidate ending, 1 after ")", and grows by one for each further matching
  // character.
  size_t matched = 0; // of ")" delimiter "\""
  for (;;) {
    // Notes at pos are undone before the character there is read, and not while restored
    // characters wait, since those come earlier in the source. Several notes can share one
    // position, hence the loop.
    while (!acc.restored_waiting() && buffer->notes[note].position == pos &&
           buffer->notes[note].kind != '\n') {
      cpp_input_buffer::line_note* n = &buffer->notes[note];
      switch (n->kind) {
      case '\\':
      case ' ':
        // Everything from base to pos is flushed first, so that the restored characters follow it
        // in the token; base then restarts at pos.
        acc.append(reader, base, static_cast<size_t>(pos - base));
        base = pos;
        acc.begin_reading(reader);
        acc.append_char('\\');
        if (n->kind == ' ')
          acc.append_char(' ');
        acc.append_char('\n');
        // Keeping the splice kind lets process_line_notes advance the source line later, without
        // the warning about a space.
        n->kind = '\\'; // a splice, never reported here
        ++note;
        break;
      case 'L':
      case 'S':
      case 'T':
      case 'W':
        // Whitespace inside a raw string is content, so the style note is cancelled.
        n->kind = 0;
        ++note;
        break;
      case 0:
        ++note;
        break;
      default: {
        // A trigraph: written back as its three characters, never warned about.
        uint8_t trigraph = static_cast<uint8_t>(n->kind);
        n->kind = 0;
        // Without replacement the buffer still holds the three characters, and nothing needs
        // restoring.
        if (!o.replace_trigraphs) {
          ++note;
          break;
        }
        acc.append(reader, base, static_cast<size_t>(pos - base));
        acc.begin_reading(reader);
        acc.append_char('?');
        acc.append_char('?');
        acc.append_char(trigraph);
        cpp_input_buffer::line_note* next = n + 1;
        if (trigraph == '/' && next->position == pos && next->kind != '\n') {
          if (next->kind != '\\' && next->kind != ' ')
            internal_check_failed(__FILE__, __LINE__, "lex_raw_string");
          if (next->kind == ' ')
            acc.append_char(' ');
          acc.append_char('\n');
          next->kind = '\\';
          note += 2;
          base = pos;
        } else {
          ++pos; // the replacement character
          base = pos;
          ++note;
        }
        break;
      }
      }
    }

    bool restored = acc.restored_waiting();
    uint8_t c = restored ? acc.take_restored() : *pos++;

    if (phase == in_delimiter) {
      if (c == '(') {
        phase = in_body;
      } else if (delimiter_length < max_delimiter && delimiter_char_ok(o, c)) {
        delimiter[delimiter_length++] = c;
      } else {
        // After a read from the buffer, pos is already one past c, which equals its column counted
        // from 1. A restored character did not move pos, so one is added.
        auto column = static_cast<unsigned>(pos - buffer->line_base + (restored ? 1 : 0));
        if (delimiter_length == max_delimiter)
          cpp_report_with_line(reader, level_error, token->location, column,
                               "raw string delimiter longer than 16 characters");
        else if (c == '\n')
          cpp_report_with_line(reader, level_error, token->location, column,
                               "invalid new-line in raw string delimiter");
        else
          cpp_report_with_line(reader, level_error, token->location, column,
                               "invalid character '%c' in raw string delimiter", c);
        // The token becomes OTHER, and scanning goes on to the next quote so that lexing resumes
        // after the string.
        kind = tk::OTHER;
        delimiter_length = 0;
        phase = after_error;
      }
    } else if (phase == in_body) {
      if (matched != 0) {
        // With delimiter "ab", matched values 1, 2 and 3 want a, b and the quote, and reaching 4
        // ends the string. An empty delimiter wants the quote at once and ends at 2.
        uint8_t want = matched <= delimiter_length ? delimiter[matched - 1] : '"';
        if (c == want) {
          if (++matched == delimiter_length + 2)
            break;
        } else {
          // No longer partial match can be hidden here, because a delimiter cannot contain ')'. In
          // ))" with an empty delimiter the second ')' starts over at 1 and the quote completes
          // it.
          matched = c == ')' ? 1 : 0;
        }
      } else if (c == ')') {
        matched = 1;
      }
    } else if (c == '"') {
      break;
    }

    // A restored newline comes from a splice and lies inside the logical line; only one read from
    // the buffer calls for another line.
    if (c == '\n' && !restored) {
      buffer->position = pos - 1;
      // A directive line (or a deferred pragma's) ends here whatever follows; macro
      // arguments may go on to the next line of the buffer, not past its end.
      if (reader->directive_kind || reader->in_pragma_tokens ||
          (reader->collecting_args && buffer->next_line >= buffer->text_end)) {
        cpp_report_at_location(reader, level_error, token->location, "unterminated raw string");
        kind = tk::OTHER;
        // The newline is left out of the token and remains for the caller to lex.
        pos--;
        break;
      }
      // This line's text is saved before the next line is fetched, since base and pos do not stay
      // valid across that.
      acc.append(reader, base, static_cast<size_t>(pos - base));
      process_line_notes(reader, true);
      if (buffer->next_line < buffer->text_end)
        start_next_source_line(reader, 127);
      buffer->flags |= buffer_needs_line;
      // When no line is left, the token turns into end of file, the collected text is released and
      // the error goes to the start of the string.
      if (!fetch_next_line(reader)) {
        if (reader->directive_kind)
          internal_check_failed(__FILE__, __LINE__, "lex_raw_string");
        token->kind = kind_byte(tk::EOF_TOKEN);
        token->location = reader->line_table->highest_line;
        token->flags = LINE_START;
        release_pool_buffers(reader, acc.first);
        cpp_report_at_location(reader, level_error, start_location, "unterminated raw string");
        cpp_pop_text_buffer(reader);
        return;
      }
      // The buffer pointer, scan position and note index are all taken afresh, because cleaning a
      // line rebuilds the note list.
      buffer = reader->current_buffer;
      pos = base = buffer->position;
      note = buffer->next_note;
    } else if (c >= 0x80 && !restored && (bidi || utf8)) {
      pos = check_multibyte_char(reader, c, pos, bidi, utf8);
    }
  }

  // Only a properly ended string closes its bidi contexts here.
  if (bidi && kind != tk::OTHER)
    close_bidi_contexts(reader, pos);
  cpp_ident_node* suffix = nullptr;
  if (kind != tk::OTHER && o.literal_suffixes) {
    suffix = take_suffix(reader, token->location, pos);
    if (suffix != nullptr)
      kind = static_cast<tk>(cpp_string_kind_to_userdef(kind_byte(kind)));
  }
  if (suffix == nullptr)
    buffer->position = pos;

  token->kind = kind_byte(kind);
  // Only the part of the last line after base is not yet in the chain. For R"(a, newline, b)" the
  // chain holds 5 bytes and the line gives 3, so the length is 8 and 9 bytes are allocated.
  size_t line_part = static_cast<size_t>(pos - base);
  size_t suffix_length = suffix != nullptr ? suffix->entry.length : 0;
  size_t total = acc.total + line_part + suffix_length;
  uint8_t* text = alloc_unaligned(reader, total + 1);
  uint8_t* out = text;
  for (pool_buffer* b = acc.first; b != nullptr; b = b->next) {
    size_t n = static_cast<size_t>(b->front - b->base);
    if (n != 0)
      std::memcpy(out, b->base, n);
    out += n;
  }
  std::memcpy(out, base, line_part);
  out += line_part;
  if (suffix_length != 0)
    std::memcpy(out, suffix->entry.spelling, suffix_length);
  text[total] = 0;
  token->value.text.text = text;
  token->value.text.length = static_cast<uint32_t>(total);
  release_pool_buffers(reader, acc.first);
}

} // namespace

bool check_suffix_macro(cpp_processor* reader, location_t location, const uint8_t* suffix,
                        cpp_ident_node* node) {
  // A name with exactly one leading underscore is accepted as a suffix even if it is a macro. Any
  // other macro name yields true, meaning it is not to be taken as a suffix.
  if ((suffix[0] == '_' && suffix[1] != '_') ||
      (node->ident_type != IDT_USER_MACRO && node->ident_type != IDT_BUILTIN_MACRO))
    return false;
  if (reader->options.warn_suffix_underscore && !reader->skipping_group)
    cpp_report_warning_with_line(
        reader, reason_literal_suffix, location, 0,
        "invalid suffix on literal; C++11 requires a space between literal and string macro");
  return true;
}

// The result counts the bytes before the quote, R included: 3 for u8R", 1 for L'. It is 0 for a
// bare quote and for a prefix the options do not enable.
int literal_prefix_length(const cpp_option_set& o, const uint8_t* p) {
  const uint8_t* q = p;
  bool wide = false;
  if (*q == 'L') {
    wide = true;
    ++q;
  } else if (*q == 'u' || *q == 'U') {
    ++q;
    // The 8 is accepted after a small u only; U8" stops at the 8 and gives 0.
    if (p[0] == 'u' && *q == '8') {
      ++q;
      if (*q == '\'')
        return o.u8_char_literals ? 2 : 0;
    }
  }
  bool encoded = q != p;
  if (*q == 'R') {
    if (!o.raw_strings || q[1] != '"')
      return 0;
    return static_cast<int>(q - p) + 1;
  }
  if (*q != '"' && *q != '\'')
    return 0;
  if (!encoded)
    return 0;
  // L needs no option, while u, U and u8 need Unicode literals or raw strings to be enabled.
  if (!wide && !o.unicode_literals && !o.raw_strings)
    return 0;
  return static_cast<int>(q - p);
}

// The caller must have recognized the literal already: after the optional prefix, anything but R
// or a quote is taken as the '<' of a header name.
void scan_literal(cpp_processor* reader, cpp_lexeme* token, const uint8_t* start) {
  const cpp_option_set& o = reader->options;
  cpp_input_buffer* buffer = reader->current_buffer;
  const uint8_t* cur = start;
  int encoding = 0; // none, L, u, U, u8: the kind's offset from STRING or CHAR
  if (*cur == 'L') {
    encoding = 1;
    ++cur;
  } else if (*cur == 'U') {
    encoding = 3;
    ++cur;
  } else if (*cur == 'u') {
    ++cur;
    if (*cur == '8') {
      encoding = 4;
      ++cur;
    } else {
      encoding = 2;
    }
  }
  if (*cur == 'R') {
    lex_raw_string(reader, token, start, cur, kind_at(tk::STRING, encoding));
    return;
  }

  uint8_t terminator = *cur++;
  tk kind;
  if (terminator == '"') {
    kind = kind_at(tk::STRING, encoding);
  } else if (terminator == '\'') {
    kind = kind_at(tk::CHAR, encoding);
  } else {
    terminator = '>';
    kind = tk::HEADER_NAME;
  }
  const bool header = kind == tk::HEADER_NAME;
  const bool bidi = o.bidi_warning != 0;
  const bool utf8 = o.invalid_utf8_warning != 0;
  bool saw_nul = false;
  for (;;) {
    uint8_t c = *cur++;
    // The character after a backslash is skipped, so \" does not end the string. Header names have
    // no escapes, and a backslash before the newline leaves the newline to be seen as the end of
    // the line.
    if (c == '\\' && !header && *cur != '\n') {
      if (bidi && (*cur == 'u' || *cur == 'U' || *cur == 'N')) {
        location_t where = 0;
        int bidi_kind = *cur == 'N' ? bidi_kind_of_name(reader, cur + 1, &where)
                                    : bidi_kind_of_ucn(reader, cur + 1, *cur == 'U', &where);
        note_bidi_char(reader, bidi_kind, true, where);
      }
      ++cur;
    } else if (c == terminator) {
      if (bidi)
        close_bidi_contexts(reader, cur - 1);
      break;
    } else if (c == '\n') {
      // Stepping back keeps the newline out of the token.
      --cur;
      // Without a '>' on the line this was no header name, so only the '<' is consumed and the
      // rest is lexed as ordinary tokens.
      if (header) {
        token->kind = kind_byte(tk::LESS);
        buffer->position = start + 1;
        return;
      }
      kind = tk::OTHER;
      break;
    } else if (c == 0) {
      saw_nul = true;
    } else if (c >= 0x80 && (bidi || utf8)) {
      cur = check_multibyte_char(reader, c, cur, bidi, utf8);
    }
  }
  if (saw_nul && !reader->skipping_group)
    cpp_report_warning(reader, reason_none, "null character(s) preserved in literal");
  // An unterminated literal is kept as an OTHER token with the rest of the line as its text; in
  // assembler the pedantic warning is omitted.
  if (kind == tk::OTHER && o.language != CLK_ASM)
    cpp_report_pedwarning(reader, reason_none, "missing terminating %c character",
                          static_cast<int>(terminator));

  cpp_ident_node* suffix = nullptr;
  if (kind != tk::OTHER) {
    if (o.literal_suffixes) {
      suffix = take_suffix(reader, token->location, cur);
      if (suffix != nullptr && kind != tk::HEADER_NAME)
        kind = static_cast<tk>(terminator == '"' ? cpp_string_kind_to_userdef(kind_byte(kind))
                                                 : cpp_char_kind_to_userdef(kind_byte(kind)));
    } else if (o.cxx11_compat_warning && !reader->skipping_group) {
      warn_macro_after_literal(reader, token->location, cur);
    }
  }
  // With a suffix, take_suffix has already left the position behind it.
  if (suffix == nullptr)
    buffer->position = cur;
  token->kind = kind_byte(kind);
  set_literal_text(reader, token, start, static_cast<size_t>(cur - start), suffix);
}
