// Line cleaning: the next physical line (or lines, when backslash-newlines splice them) of
// the top buffer becomes one logical line in place, ending in a single newline, with
// trigraphs replaced when enabled. What the lexer must still account for (splices, trigraphs,
// whitespace-style problems) is recorded as line notes, which the lexer processes as it
// passes their positions; so the scanner never sees a splice, while locations and warnings
// still refer to physical lines and columns.
#include <cstring>

#include "libpp/lex.h"
#include "libutil/char_class.h"
#include "libutil/check.h"
#include "libutil/memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The nine ISO C trigraphs: "??" followed by the index maps to the value.
constexpr std::array<uint8_t, 256> make_trigraph_map() {
  std::array<uint8_t, 256> map{};
  map['='] = '#';
  map['('] = '[';
  map[')'] = ']';
  map['/'] = '\\';
  map['\''] = '^';
  map['<'] = '{';
  map['>'] = '}';
  map['!'] = '|';
  map['-'] = '~';
  return map;
}
constexpr std::array<uint8_t, 256> trigraph_map = make_trigraph_map();

// This kind closes the note list of every cleaned line. Its note sits one past the final newline,
// so a walk over the notes can stop on it without testing notes_used.
constexpr uint32_t note_sentinel = '\n';

bool is_line_end(uint8_t c) {
  return c == '\n' || c == '\r';
}

// The leading-whitespace check over the physical line at `start`; the line ends at a
// newline or carriage return, or at `limit` when that is given (text already copied down).
void check_leading_whitespace(cpp_processor* reader, const uint8_t* start, const uint8_t* limit) {
  const cpp_option_set& o = reader->options;
  const uint8_t* p = start;
  // The limit is tested before the byte is read, because beyond it lie leftovers of the text that
  // was copied down.
  auto at_end = [&](const uint8_t* q) {
    return (limit != nullptr && q >= limit) || is_line_end(*q);
  };
  uint32_t kind = 'L';
  switch (o.leading_whitespace_style) {
  case 1:
    while (!at_end(p) && *p == ' ')
      ++p;
    break;
  case 2:
    while (!at_end(p) && *p == '\t')
      ++p;
    break;
  // Tabs come first, then fewer than tab_stop spaces. With tab_stop 8, eight spaces give 'S' and p
  // rests on the eighth; a tab_stop of 0 turns that test off.
  case 3: {
    while (!at_end(p) && *p == '\t')
      ++p;
    uint32_t spaces = 0;
    while (!at_end(p) && *p == ' ') {
      if (++spaces == o.tab_stop && o.tab_stop != 0) {
        kind = 'S';
        break;
      }
      ++p;
    }
    if (kind != 'S' && spaces != 0 && !at_end(p) && *p == '\t')
      kind = 'T';
    break;
  }
  default:
    internal_check_failed(__FILE__, __LINE__, "find_leading_whitespace_issues");
  }
  if (at_end(p) || !is_hspace_char(*p))
    return;
  // The note belongs at the first offending character, but it is recorded only once the rest of
  // the run shows that the line is not blank.
  const uint8_t* stop = p;
  while (!at_end(p) && is_hspace_char(*p))
    ++p;
  if (at_end(p))
    return; // blank lines are exempt
  record_line_note(reader->current_buffer, stop, kind);
}

} // namespace

// No bound is passed, so a line terminator must stand at or after s.
const uint8_t* search_line_specials_bytewise(const uint8_t* s) {
  for (;; ++s) {
    uint8_t c = *s;
    if (c == '\n' || c == '\r' || c == '\\' || c == '?')
      return s;
  }
}

// Sixteen bytes at a time. The file layer leaves a line terminator and 16 readable bytes
// after the text, so a block is read only while no terminator was found before it.
const uint8_t* search_line_specials(const uint8_t* s) {
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i carriage = _mm_set1_epi8('\r');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i question = _mm_set1_epi8('?');
  for (;; s += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, newline), _mm_cmpeq_epi8(block, carriage)),
        _mm_or_si128(_mm_cmpeq_epi8(block, backslash), _mm_cmpeq_epi8(block, question)));
    // Bit i is set when byte i matched, so the lowest set bit is the earliest match: mask 0x48
    // gives s + 3.
    int mask = _mm_movemask_epi8(hits);
    if (mask != 0)
      return s + __builtin_ctz(static_cast<unsigned>(mask));
  }
#else
  // Word at a time: a byte of the word equal to one of the four gives a zero byte in the
  // xor, which the classic has-zero test finds.
  constexpr uint64_t ones = 0x0101010101010101ull;
  constexpr uint64_t highs = 0x8080808080808080ull;
  for (;; s += 8) {
    uint64_t word;
    std::memcpy(&word, s, 8);
    uint64_t found = 0;
    for (uint64_t c : {uint64_t{'\n'}, uint64_t{'\r'}, uint64_t{'\\'}, uint64_t{'?'}}) {
      uint64_t x = word ^ (c * ones);
      found |= (x - ones) & ~x & highs;
    }
    // The borrow of the subtraction can also mark bytes above a real match, and byte order decides
    // which byte comes first. A nonzero result therefore only proves that the word holds a match,
    // and the bytewise search finds it.
    if (found != 0)
      return search_line_specials_bytewise(s);
  }
#endif
}

// Capacity grows 0, 200, 600, 1400. The array may move, so no pointer to a note may be kept across
// this call. Notes must be added in position order, because process_line_notes stops at the first
// one ahead of the scan.
void record_line_note(cpp_input_buffer* buffer, const uint8_t* position, uint32_t kind) {
  if (buffer->notes_used == buffer->notes_capacity) {
    buffer->notes_capacity = buffer->notes_capacity * 2 + 200;
    buffer->notes = static_cast<cpp_input_buffer::line_note*>(realloc_or_exit(
        buffer->notes, buffer->notes_capacity * sizeof(cpp_input_buffer::line_note)));
  }
  buffer->notes[buffer->notes_used++] = {position, kind};
}

void find_leading_whitespace_issues(cpp_processor* reader, const uint8_t* line_start) {
  check_leading_whitespace(reader, line_start, nullptr);
}

// On return, position and line_base are at the start of the logical line and next_line is just
// past its terminator. The byte at text_end must be a line terminator, since text_end is compared
// only where one was found. A line that runs up to text_end leaves next_line at text_end + 1.
void clean_logical_line(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_option_set& o = reader->options;
  buffer->next_note = buffer->notes_used = 0;
  buffer->position = buffer->line_base = buffer->next_line;
  buffer->flags &= static_cast<uint8_t>(~buffer_needs_line);

  // The buffer's text is ours to rewrite in place.
  auto* s = const_cast<uint8_t*>(buffer->next_line);
  const uint8_t* end = buffer->text_end;
  uint8_t* d; // where the line's final newline goes

  // Flagged text gets only its terminator normalized; splices, trigraphs and whitespace style are
  // not looked at.
  if (buffer->flags & buffer_clean_text) {
    while (!is_line_end(*s))
      ++s;
    d = s;
    if (*s == '\r' && s != end && s[1] == '\n')
      ++s;
    *d = '\n';
    record_line_note(buffer, d + 1, note_sentinel);
    buffer->next_line = s + 1;
    return;
  }

  if (o.leading_whitespace_style)
    find_leading_whitespace_issues(reader, s);

  bool leading_done = true;
  const uint8_t* backslash = nullptr;
  // Fast path: nothing is written until a splice or a replaced trigraph.
  for (;;) {
    s = const_cast<uint8_t*>(search_line_specials(s));
    uint8_t c = *s;
    if (c == '\\') {
      // Keeping the last backslash is enough, since an earlier one has this one between itself and
      // the newline and cannot splice.
      backslash = s++;
      continue;
    }
    if (c == '?') {
      if (s[1] == '?' && trigraph_map[s[2]] != 0) {
        // The note is recorded even when trigraphs stay as they are, so that the use can still be
        // warned about.
        record_line_note(buffer, s, s[2]);
        if (o.replace_trigraphs) {
          *s = trigraph_map[s[2]];
          d = s + 1;
          s += 3;
          goto rewrite;
        }
      }
      ++s;
      continue;
    }
    // For "\r\n", d stays on the '\r', so a single '\n' replaces the pair. At text_end there is no
    // further line to join, so a backslash before it is left in place.
    d = s;
    if (s == end)
      goto finish;
    if (c == '\r' && s[1] == '\n') {
      ++s;
      if (s == end)
        goto finish;
    }
    if (backslash == nullptr)
      goto finish;
    const uint8_t* p = d - 1;
    while (p > backslash && is_hspace_char(*p))
      --p;
    if (p != backslash)
      goto finish;
    record_line_note(buffer, backslash, p == d - 1 ? '\\' : ' ');
    // The next physical line is copied over the backslash. For "ab\", newline, "cd", the c lands
    // at offset 2, the position of the note, and the result is "abcd".
    d = const_cast<uint8_t*>(backslash);
    // Until finish, next_line marks where the current physical line's text begins; the backward
    // scans and whitespace checks use it as their lower bound.
    buffer->next_line = backslash;
    leading_done = false;
    ++s;
    goto rewrite;
  }

rewrite:
  for (;;) {
    uint8_t c = *s;
    if (is_line_end(c)) {
      // A line joined by a splice is checked after copying, so that the note's position refers to
      // the cleaned text the scanner walks.
      if (o.leading_whitespace_style && !leading_done)
        check_leading_whitespace(reader, buffer->next_line, d);
      leading_done = true;
      if (s == end)
        break;
      if (c == '\r' && s[1] == '\n') {
        ++s;
        if (s == end)
          break;
      }
      // An empty physical line has no character of its own, and d - 1 would belong to the line
      // before it.
      if (d == buffer->next_line)
        break;
      const uint8_t* p = d - 1;
      while (p > buffer->next_line && is_hspace_char(*p))
        --p;
      if (*p != '\\')
        break;
      record_line_note(buffer, p, p == d - 1 ? '\\' : ' ');
      d = const_cast<uint8_t*>(p);
      buffer->next_line = p;
      leading_done = false;
      ++s;
      continue;
    }
    if (c == '?' && s[1] == '?' && trigraph_map[s[2]] != 0) {
      // Checking here puts a leading-whitespace note ahead of the trigraph's note, which keeps the
      // list in position order.
      if (o.leading_whitespace_style && !leading_done)
        check_leading_whitespace(reader, buffer->next_line, d);
      leading_done = true;
      record_line_note(buffer, d, s[2]);
      if (o.replace_trigraphs) {
        *d++ = trigraph_map[s[2]];
        s += 3;
        continue;
      }
    }
    *d++ = *s++;
  }

finish:
  // The length test keeps d[-1] within the last physical line. Style 1 counts only spaces and
  // tabs; other styles count all horizontal whitespace except NUL.
  if (o.trailing_whitespace_style && d > buffer->next_line) {
    uint8_t last = d[-1];
    bool blank = o.trailing_whitespace_style == 1 ? (last == ' ' || last == '\t')
                                                  : (is_hspace_char(last) && last != 0);
    if (blank)
      record_line_note(buffer, d - 1, 'W');
  }
  *d = '\n';
  record_line_note(buffer, d + 1, note_sentinel);
  buffer->next_line = s + 1;
}

location_t start_next_source_line(cpp_processor* reader, uint32_t max_column_hint) {
  line_table_record* set = reader->line_table;
  const ordinary_map* map = linemap_last_ordinary_map(set);
  // Without an ordinary map there is no line to count from, and the current highest location is
  // returned unchanged.
  if (map == nullptr)
    return set->highest_line;
  uint32_t line = ordinary_map_line(map, set->highest_line);
  return linemap_start_line(set, line + 1, max_column_hint);
}

bool trigraph_splices_comment(cpp_processor* reader, const cpp_input_buffer::line_note* note) {
  if (note->kind != '/')
    return false;
  const cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_input_buffer::line_note* next = note + 1;
  if (reader->options.replace_trigraphs)
    return next < buffer->notes + buffer->notes_used && next->position == note->position;
  // Unreplaced, the three characters are still in the text, so the scan starts after them. The
  // newline must come before the next note; the sentinel qualifies, being one past it.
  const uint8_t* p = note->position + 3;
  while (is_hspace_char(*p))
    ++p;
  return *p == '\n' && p < next->position;
}

void process_line_notes(cpp_processor* reader, bool in_comment) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_option_set& o = reader->options;
  line_table_record* set = reader->line_table;
  for (;;) {
    const cpp_input_buffer::line_note* note = &buffer->notes[buffer->next_note];
    // Later notes wait for a later call. The sentinel is not consumed, so next_note stays a valid
    // index.
    if (note->position > buffer->position || note->kind == note_sentinel)
      return;
    buffer->next_note++;
    // Columns count from 1: position 5 with line_base 2 is column 4.
    auto column = static_cast<unsigned>(note->position - buffer->line_base + 1);
    switch (note->kind) {
    case '\\':
    case ' ':
      if (note->kind == ' ') {
        if (!in_comment)
          cpp_report_warning_with_line(reader, reason_none, set->highest_line, column,
                                       "backslash and newline separated by space");
        else if (o.trailing_whitespace_style)
          cpp_report_warning_with_line(reader, reason_trailing_whitespace, set->highest_line,
                                       column, "trailing whitespace");
      }
      // Cleaning ran up to text_end; next_line is pulled back so that later comparisons with
      // text_end see an exhausted buffer.
      if (buffer->next_line > buffer->text_end) {
        cpp_report_pedwarning_with_line(reader, reason_none, set->highest_line, column,
                                        "backslash-newline at end of file");
        buffer->next_line = buffer->text_end;
      }
      // Text after the splice begins at the note's own position, so its first character becomes
      // column 1 of the next source line.
      buffer->line_base = note->position;
      start_next_source_line(reader, 0);
      break;
    case '=':
    case '(':
    case ')':
    case '/':
    case '\'':
    case '<':
    case '>':
    case '!':
    case '-':
      if (o.warn_trigraph_use && (!in_comment || trigraph_splices_comment(reader, note))) {
        if (o.replace_trigraphs)
          cpp_report_warning_with_line(reader, reason_trigraphs, set->highest_line, column,
                                       "trigraph %<??%c%> converted to %<%c%>",
                                       static_cast<int>(note->kind),
                                       static_cast<int>(trigraph_map[note->kind]));
        else
          cpp_report_warning_with_line(reader, reason_trigraphs, set->highest_line, column,
                                       "trigraph %<??%c%> ignored, use %<-trigraphs%> to enable",
                                       static_cast<int>(note->kind));
      }
      break;
    // Kind 0 marks a note that lex_raw_string has cancelled.
    case 0:
      break;
    case 'L': {
      const char* message;
      switch (o.leading_whitespace_style) {
      case 1:
        message = "whitespace other than spaces in leading whitespace";
        break;
      case 2:
        message = "whitespace other than tabs in leading whitespace";
        break;
      case 3:
        message = "whitespace other than spaces and tabs in leading whitespace";
        break;
      default:
        internal_check_failed(__FILE__, __LINE__, "process_line_notes");
      }
      cpp_report_warning_with_line(reader, reason_leading_whitespace, set->highest_line, column,
                                   message);
      break;
    }
    case 'S':
      cpp_report_warning_with_line(reader, reason_leading_whitespace, set->highest_line, column,
                                   "too many consecutive spaces in leading whitespace");
      break;
    case 'T':
      cpp_report_warning_with_line(reader, reason_leading_whitespace, set->highest_line, column,
                                   "tab after space in leading whitespace");
      break;
    case 'W':
      cpp_report_warning_with_line(reader, reason_trailing_whitespace, set->highest_line, column,
                                   "trailing whitespace");
      break;
    default:
      internal_check_failed(__FILE__, __LINE__, "process_line_notes");
    }
  }
}
