// The Unicode checks made while lexing: text not in normalization form C (or KC), invalid
// UTF-8, and bidirectional control characters whose context is left open at the end of a
// comment, literal or identifier (text that displays differently from how it compiles).
#include <cstdlib>
#include <cstring>

#include "libpp/charset.h"
#include "libpp/lex.h"
#include "libpp/line-map/ranged_location.h"
#include "libutil/char_class.h"
#include "libutil/check.h"
#include "libutil/memory.h"

// Checks source text for invalid UTF-8, unnormalized spellings and bidirectional controls left
// open. A control is classified from its raw bytes, its numeric escape or its name into a kind
// from 1 to 11, with 0 for none; note_bidi_char then warns as the options ask and updates one
// file-wide stack of open contexts. close_bidi_contexts must run at the end of each comment,
// literal or identifier, or its contexts would carry over into the next one. The stack has no
// lock, so two threads must not lex at once.
uint32_t unpaired_utf8_bytes = 0;

namespace {

// An opener still waiting for its closer. closed_by_pop_formatting is true for the embeddings and
// overrides, kinds 1 to 4, and false for the isolates, kinds 5 to 7.
struct bidi_context {
  location_t location;
  uint32_t kind;
  bool closed_by_pop_formatting;
  bool opened_by_ucn;
};

// The open contexts of the construct being lexed; emptied at its end.
struct bidi_context_stack {
  // The first 16 entries are stored inline and entry i beyond them at heap[i - 16]. Lowering count
  // pops entries but keeps the heap block for later use.
  uint32_t count = 0;
  bidi_context inline_entries[16];
  bidi_context* heap = nullptr;
  uint32_t heap_capacity = 0;

  ~bidi_context_stack() { free(heap); }
  // A push may move the heap part, so a reference from here must not be kept across one.
  bidi_context& at(uint32_t i) { return i < 16 ? inline_entries[i] : heap[i - 16]; }
  // Needs a non-empty stack: with count 0 the index would wrap round.
  bidi_context& top() { return at(count - 1); }
  // The entry must not itself lie in the stack, since growing could free the memory it refers to.
  void push(const bidi_context& entry) {
    if (count >= 16) {
      uint32_t index = count - 16;
      // The 17th entry finds capacity 0 and allocates 16 slots; the 33rd has index 16 and doubles
      // them to 32.
      if (index == heap_capacity) {
        heap_capacity = heap_capacity == 0 ? 16 : heap_capacity * 2;
        heap = static_cast<bidi_context*>(realloc_or_exit(heap, heap_capacity * sizeof *heap));
      }
    }
    at(count++) = entry;
  }
};
bidi_context_stack bidi_stack;

// These numbers are repeated by hand in on_char, closing_kind and the three classifiers, so a
// change must be made in all of them. Kind 0 has no name and fails the check.
const char* to_str(uint32_t kind) {
  switch (kind) {
  case 1:
    return "U+202A (LEFT-TO-RIGHT EMBEDDING)";
  case 2:
    return "U+202B (RIGHT-TO-LEFT EMBEDDING)";
  case 3:
    return "U+202D (LEFT-TO-RIGHT OVERRIDE)";
  case 4:
    return "U+202E (RIGHT-TO-LEFT OVERRIDE)";
  case 5:
    return "U+2066 (LEFT-TO-RIGHT ISOLATE)";
  case 6:
    return "U+2067 (RIGHT-TO-LEFT ISOLATE)";
  case 7:
    return "U+2068 (FIRST STRONG ISOLATE)";
  case 8:
    return "U+202C (POP DIRECTIONAL FORMATTING)";
  case 9:
    return "U+2069 (POP DIRECTIONAL ISOLATE)";
  case 10:
    return "U+200E (LEFT-TO-RIGHT MARK)";
  case 11:
    return "U+200F (RIGHT-TO-LEFT MARK)";
  default:
    internal_check_failed(__FILE__, __LINE__, "to_str");
  }
}

uint32_t closing_kind(const bidi_context& entry) {
  return entry.closed_by_pop_formatting ? 8 : 9;
}

// Applies one control to the stack without reporting anything. The marks, kinds 10 and 11, open
// and close nothing.
void on_char(uint32_t kind, bool ucn, location_t location) {
  switch (kind) {
  case 0:
  case 10:
  case 11:
    break;
  case 1:
  case 2:
  case 3:
  case 4:
    bidi_stack.push({location, kind, true, ucn});
    break;
  case 5:
  case 6:
  case 7:
    bidi_stack.push({location, kind, false, ucn});
    break;
  case 8:
    // A pop of formatting cannot reach through an isolate: with an isolate on top, or nothing
    // open, it has no effect.
    if (bidi_stack.count != 0 && closing_kind(bidi_stack.top()) == 8)
      bidi_stack.count--;
    break;
  case 9:
    // Closes the innermost isolate together with every embedding opened inside it. With kinds 1,
    // 5, 2 on the stack, the search skips 2, finds 5 at index 1 and sets count to 1, leaving the
    // first embedding. Without an isolate the stack stays as it is.
    for (uint32_t i = bidi_stack.count; i-- > 0;) {
      if (!bidi_stack.at(i).closed_by_pop_formatting) {
        bidi_stack.count = i;
        break;
      }
    }
    break;
  default:
    internal_check_failed(__FILE__, __LINE__, "on_char");
  }
}

// Range 0 is the end of the construct; range i is the opener of stack entry i - 1.
class bidi_context_label : public range_label {
public:
  // Reads the stack when the text is asked for, so the contexts must stay in place until the
  // report has been made.
  label_text get_text(unsigned range_index) const override {
    const char* text = range_index == 0 ? pp_translate("end of bidirectional context")
                                        : to_str(bidi_stack.at(range_index - 1).kind);
    return {const_cast<char*>(text), false};
  }
  const label_effects* get_effects(unsigned) const override { return nullptr; }
};

// The -1 for a newline or NUL is what ends the digit loops below at the end of the text.
int hex_value(uint8_t c) {
  return char_has_class(c, cc_xdigit) ? hex_digit_value[c] : -1;
}

// strncmp stops at the first difference, so a line that ends early is not compared beyond its
// newline.
bool starts_with(const uint8_t* p, const char* word) {
  return std::strncmp(reinterpret_cast<const char*>(p), word, std::strlen(word)) == 0;
}

} // namespace

// Covers length bytes from position, both ends included. A forced location takes precedence over
// the computed one.
location_t byte_range_location(cpp_processor* reader, const uint8_t* position, size_t length) {
  if (reader->forced_location)
    return reader->forced_location;
  const cpp_input_buffer* buffer = reader->current_buffer;
  line_table_record* set = reader->line_table;
  // Without a map there are no columns to compute from, so the highest line has to do.
  if (linemap_last_ordinary_map(set) == nullptr)
    return set->highest_line;
  // Columns count from 1: three bytes starting 4 after line_base give first = 5 and last = 7.
  auto first = static_cast<uint32_t>(position - buffer->line_base + 1);
  auto last = static_cast<uint32_t>(position + length - buffer->line_base);
  location_t start = linemap_location_for_column(set, first);
  if (first == last)
    return start;
  return make_range_location(set, start, start, linemap_location_for_column(set, last));
}

// Must be called while the buffer still stands just past the token, because the end of the
// reported range is taken from there. Text in a skipped group is not reported.
void check_normalization(cpp_processor* reader, const cpp_lexeme* token,
                         const normalize_state* state, bool identifier) {
  if (reader->skipping_group)
    return;
  const cpp_input_buffer* buffer = reader->current_buffer;
  location_t location = token->location;
  if (location >= RESERVED_LOCATION_COUNT && token->kind != kind_byte(tk::EOF_TOKEN) &&
      !reader->forced_location &&
      (buffer->position < buffer->notes[buffer->next_note].position ||
       reader->overlay_buffer != nullptr)) {
    // The position is one past the token, so its distance from line_base is already the 1-based
    // column of the last byte.
    location_t finish = linemap_location_for_column(
        reader->line_table, static_cast<uint32_t>(buffer->position - buffer->line_base));
    location = make_range_location(reader->line_table, location, location, finish);
  }
  size_t bound = token_spelling_bound(token);
  auto* spelling = static_cast<uint8_t*>(malloc_or_exit(bound + 1));
  // No NUL is added, so the messages pass the length for %.*s. Extended characters appear as
  // escapes.
  uint8_t* end = spell_token(reader, token, spelling, false);
  int length = static_cast<int>(end - spelling);
  // This level means the text is in form C but not in the stricter KC. Otherwise an identifier
  // under xid_rules gets the pedantic warning and all else the plain one.
  if (state->level == normalized_C)
    cpp_report_warning_with_line(reader, reason_normalize, location, 0, "%<%.*s%> is not in NFKC",
                                 length, spelling);
  else if (identifier && reader->options.xid_rules)
    cpp_report_pedwarning_with_line(reader, reason_normalize, location, 0, "%<%.*s%> is not in NFC",
                                    length, spelling);
  else
    cpp_report_warning_with_line(reader, reason_normalize, location, 0, "%<%.*s%> is not in NFC",
                                 length, spelling);
  free(spelling);
}

// Reports the bad bytes at buffer->position and returns where to go on, leaving the position
// itself alone.
const uint8_t* report_invalid_utf8(cpp_processor* reader) {
  const cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_option_set& o = reader->options;
  const uint8_t* p = buffer->position;
  location_t line = reader->line_table->highest_line;
  auto column = static_cast<unsigned>(p - buffer->line_base + 1);
  bool pedantic = o.pedantic_mode && o.invalid_utf8_warning == 2;
  auto report = [&](const char* format, auto... bytes) {
    if (pedantic)
      cpp_report_pedwarning_with_line(reader, reason_none, line, column, format,
                                      static_cast<unsigned>(bytes)...);
    else
      cpp_report_warning_with_line(reader, reason_invalid_utf8, line, column, format,
                                   static_cast<unsigned>(bytes)...);
  };
  auto continuation = [](uint8_t c) { return c >= 0x80 && c <= 0xBF; };
  // A lead byte is grouped with up to three continuation bytes, and each is read only if the one
  // before it was a continuation. For E2 82 41 the message names e2 and 82, and reading resumes at
  // 41. A stray continuation byte is reported alone.
  if (p[0] >= 0xC0 && continuation(p[1])) {
    if (!continuation(p[2])) {
      report("invalid UTF-8 character %<<%x><%x>%>", p[0], p[1]);
      return p + 2;
    }
    if (continuation(p[3])) {
      report("invalid UTF-8 character %<<%x><%x><%x><%x>%>", p[0], p[1], p[2], p[3]);
      return p + 4;
    }
    report("invalid UTF-8 character %<<%x><%x><%x>%>", p[0], p[1], p[2]);
    return p + 3;
  }
  report("invalid UTF-8 character %<<%x>%>", p[0]);
  return p + 1;
}

// Expects position just past c. Returns the place after the whole character, or after the reported
// bytes; without utf8 it returns position, so the caller goes on with the next byte. With utf8
// set, c must not be ASCII, which would be reported as invalid.
const uint8_t* check_multibyte_char(cpp_processor* reader, uint8_t c, const uint8_t* position,
                                    bool bidi, bool utf8) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const uint8_t* at = position - 1;
  // All the controls lie in U+200E to U+2069, whose UTF-8 forms begin with E2.
  if (c == 0xE2 && bidi) {
    location_t where = 0;
    int kind = bidi_kind_of_utf8(reader, at, &where);
    note_bidi_char(reader, kind, false, where);
  }
  if (!utf8)
    return position;
  if (c >= 0xC0) {
    const uint8_t* q = at;
    // The line's newline stops any sequence; four bytes are the most one character takes.
    size_t left = 0;
    while (left < 4 && at[left] != '\n')
      ++left;
    cppchar_t code_point;
    // A sequence that decodes to a value above 0x10FFFF is still reported, as no such character
    // exists.
    if (decode_utf8_char(&q, &left, &code_point) == 0 && code_point <= 0x10FFFF)
      return q;
  }
  // report_invalid_utf8 starts from the buffer's position, so that is moved to the bad byte for
  // the call and then put back.
  const uint8_t* saved = buffer->position;
  buffer->position = at;
  const uint8_t* after = report_invalid_utf8(reader);
  buffer->position = saved;
  return after;
}

// The caller must have checked that p[0] is E2. For example, E2 80 AE is U+202E, kind 4. The
// location is written only when the result is not 0.
int bidi_kind_of_utf8(cpp_processor* reader, const uint8_t* p, location_t* location) {
  int kind = 0;
  if (p[1] == 0x80) {
    switch (p[2]) {
    case 0x8E:
      kind = 10;
      break;
    case 0x8F:
      kind = 11;
      break;
    case 0xAA:
      kind = 1;
      break;
    case 0xAB:
      kind = 2;
      break;
    case 0xAC:
      kind = 8;
      break;
    case 0xAD:
      kind = 3;
      break;
    case 0xAE:
      kind = 4;
      break;
    default:
      break;
    }
  } else if (p[1] == 0x81) {
    switch (p[2]) {
    case 0xA6:
      kind = 5;
      break;
    case 0xA7:
      kind = 6;
      break;
    case 0xA8:
      kind = 7;
      break;
    case 0xA9:
      kind = 9;
      break;
    default:
      break;
    }
  }
  if (kind != 0)
    *location = byte_range_location(reader, p, 3);
  return kind;
}

// Expects p just past the backslash and the letter, with long_form choosing eight digits over four
// or a braced number. The location is left alone when the result is 0.
int bidi_kind_of_ucn(cpp_processor* reader, const uint8_t* p, bool long_form,
                     location_t* location) {
  const uint8_t* digits;
  const uint8_t* end;
  if (long_form) {
    for (int i = 0; i < 8; ++i)
      if (hex_value(p[i]) < 0)
        return 0;
    // Every control fits in four digits, so the upper four must be zeros.
    if (p[0] != '0' || p[1] != '0' || p[2] != '0' || p[3] != '0')
      return 0;
    digits = p + 4;
    end = p + 8;
  } else if (*p == '{') {
    const uint8_t* q = p + 1;
    // Drops a leading zero while more than four digits remain: 00202E sheds two and leaves 202E. A
    // shorter number fails below, which loses nothing, as the controls need four digits.
    while (*q == '0' && q[1] != '}' && hex_value(q[4]) >= 0)
      ++q;
    for (int i = 0; i < 4; ++i)
      if (hex_value(q[i]) < 0)
        return 0;
    if (q[4] != '}')
      return 0;
    digits = q;
    end = q + 5;
  } else {
    for (int i = 0; i < 4; ++i)
      if (hex_value(p[i]) < 0)
        return 0;
    digits = p;
    end = p + 4;
  }
  if (digits[0] != '2' || digits[1] != '0')
    return 0;
  int kind = 0;
  uint8_t third = digits[2];
  // Going through the digit's value accepts upper and lower case alike.
  int last = hex_value(digits[3]);
  if (third == '2' && last >= 0xA && last <= 0xE) {
    // Ordered by code point from 202A to 202E, so the pop, 202C, sits in the middle: last digit C
    // gives index 2 and kind 8.
    static const int kinds[] = {1, 2, 8, 3, 4};
    kind = kinds[last - 0xA];
  } else if (third == '6' && last >= 6 && last <= 9) {
    static const int kinds[] = {5, 6, 7, 9};
    kind = kinds[last - 6];
  } else if (third == '0' && last == 0xE) {
    kind = 10;
  } else if (third == '0' && last == 0xF) {
    kind = 11;
  }
  // The range starts at the backslash, two bytes before p, and for a braced number includes the
  // closing brace.
  if (kind != 0)
    *location = byte_range_location(reader, p - 2, static_cast<size_t>(end - (p - 2)));
  return kind;
}

int bidi_kind_of_name(cpp_processor* reader, const uint8_t* p, location_t* location) {
  if (*p != '{')
    return 0;
  const uint8_t* q = p + 1;
  int kind = 0;
  size_t length = 0;
  struct row {
    const char* text;
    int kind;
  };
  // Each name includes the closing brace, so a longer name that merely begins with one of these
  // does not match.
  static const row rows[] = {
      {"LEFT-TO-RIGHT EMBEDDING}", 1}, {"RIGHT-TO-LEFT EMBEDDING}", 2},
      {"LEFT-TO-RIGHT OVERRIDE}", 3},  {"RIGHT-TO-LEFT OVERRIDE}", 4},
      {"LEFT-TO-RIGHT ISOLATE}", 5},   {"RIGHT-TO-LEFT ISOLATE}", 6},
      {"FIRST STRONG ISOLATE}", 7},    {"POP DIRECTIONAL FORMATTING}", 8},
      {"POP DIRECTIONAL ISOLATE}", 9}, {"LEFT-TO-RIGHT MARK}", 10},
      {"RIGHT-TO-LEFT MARK}", 11},
  };
  for (const row& r : rows) {
    if (starts_with(q, r.text)) {
      kind = r.kind;
      length = std::strlen(r.text);
      break;
    }
  }
  // For \N{LEFT-TO-RIGHT MARK} the length is 19 with the brace, plus the three bytes before the
  // name, 22 in all.
  if (kind != 0)
    *location = byte_range_location(reader, p - 2, static_cast<size_t>(q + length - (p - 2)));
  return kind;
}

// In the mode, bit 1 asks for reports of contexts left open, bit 2 for reports of the controls
// themselves, and bit 4 extends both to escapes. The stack is updated in every mode.
void note_bidi_char(cpp_processor* reader, int kind, bool ucn, location_t location) {
  if (kind == 0)
    return;
  uint8_t mode = reader->options.bidi_warning;
  auto k = static_cast<uint32_t>(kind);
  if (!(mode & 1) && !(mode & 2)) {
    on_char(k, ucn, location);
    return;
  }
  if (bidi_stack.count != 0 && closing_kind(bidi_stack.top()) == k) {
    // Mode 5 is bits 1 and 4 without 2: a proper closer is reported only if it is written in a
    // different form from its opener. This comes before on_char, which would pop the opener whose
    // location is shown.
    if (mode == 5 && bidi_stack.top().opened_by_ucn != ucn) {
      ranged_location where;
      ranged_location_init(&where, reader->line_table, location);
      ranged_location_add_range(&where, bidi_stack.top().location, show_range_without_caret);
      cpp_report_warning_at(reader, reason_bidirectional, &where,
                            "UTF-8 vs UCN mismatch when closing a context by %qs", to_str(k));
      ranged_location_release(&where);
    }
    on_char(k, ucn, location);
    return;
  }
  if ((mode & 2) && (!ucn || (mode & 4))) {
    ranged_location where;
    ranged_location_init(&where, reader->line_table, location);
    // A closer gets this far only if nothing is open or the top entry needs the other closer.
    if (k == 8 || k == 9)
      cpp_report_warning_at(reader, reason_bidirectional, &where,
                            "%qs is closing an unopened context", to_str(k));
    else
      cpp_report_warning_at(reader, reason_bidirectional, &where,
                            "found problematic Unicode character %qs", to_str(k));
    ranged_location_release(&where);
  }
  on_char(k, ucn, location);
}

// Expects position at the end of the construct; the report points there and at each open context.
void close_bidi_contexts(cpp_processor* reader, const uint8_t* position) {
  uint8_t mode = reader->options.bidi_warning;
  if (bidi_stack.count != 0 && (mode & 1) && (!bidi_stack.top().opened_by_ucn || (mode & 4))) {
    static const bidi_context_label label;
    const cpp_input_buffer* buffer = reader->current_buffer;
    location_t at = linemap_location_for_column(
        reader->line_table, static_cast<uint32_t>(position - buffer->line_base + 1));
    ranged_location where;
    ranged_location_init(&where, reader->line_table, at, &label);
    // The end was added as range 0, so entry i becomes range i + 1, which is the mapping the
    // label's get_text undoes.
    for (uint32_t i = 0; i < bidi_stack.count; ++i)
      ranged_location_add_range(&where, bidi_stack.at(i).location, show_range_without_caret,
                                &label);
    if (bidi_stack.count == 1)
      cpp_report_warning_at(reader, reason_bidirectional, &where,
                            "unpaired UTF-8 bidirectional control character detected");
    else
      cpp_report_warning_at(reader, reason_bidirectional, &where,
                            "unpaired UTF-8 bidirectional control characters detected");
    ranged_location_release(&where);
  }
  // Cleared in every mode, and only after the report, whose labels read the stack.
  bidi_stack.count = 0;
}
