// Directives-only preprocessing: a byte scanner over each input buffer that passes text on
// unlexed, hands "#" lines to the directive dispatcher and module control lines to the
// lexer, and skips comments and literals so that nothing inside them starts either.
#include "libpp/directives_only.h"

#include <cstdarg>
#include <cstring>

#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libutil/char_class.h"
#include "libutil/check.h"

namespace {

inline bool is_line_end_byte(uint8_t c) {
  return c == '\n' || c == '\r';
}

inline bool is_blank_byte(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The first byte at or after p that is not the start of a line splice.
const uint8_t* skip_splices(const uint8_t* p, const uint8_t* limit) {
  while (p + 1 < limit && *p == '\\' && is_line_end_byte(p[1])) {
    p += 2;
    if (p[-1] == '\r' && p < limit && *p == '\n')
      ++p;
  }
  return p;
}

constexpr size_t raw_delimiter_limit = 16;

class directives_only_scanner {
public:
  directives_only_scanner(cpp_processor* reader, void* data, directive_only_callback callback)
      : reader_(reader), options_(reader->options), data_(data), callback_(callback) {}

  void run() {
    while (reader_->current_buffer != nullptr)
      if (!scan_buffer())
        cpp_pop_text_buffer(reader_);
  }

private:
  struct back_scan_result {
    bool raw;
    bool in_number;
  };

  // Answers true when a directive or module line was handed over and scanning starts over
  // on the top buffer; false at the end of the buffer.
  bool scan_buffer();
  const uint8_t* end_line(const uint8_t* at);
  const uint8_t* consume_splices(const uint8_t* p);
  bool directive(const uint8_t* hash);
  void give_directive_tokens(int answer);
  void after_handover();
  void skip_comment(const uint8_t* q);
  back_scan_result scan_back(const uint8_t* quote);
  void skip_literal(const uint8_t* quote, bool raw);
  bool module_line(const uint8_t* at);
  bool module_line_follows(const uint8_t* q, bool import) const;

  void pass(const uint8_t* from, size_t length, unsigned lines) {
    callback_(reader_, directive_only_print, data_, lines, from, length);
  }
  void give_token(const cpp_lexeme* token, location_t location) {
    callback_(reader_, directive_only_token, data_, token, location);
  }

  cpp_processor* reader_;
  const cpp_option_set& options_;
  void* data_;
  directive_only_callback callback_;

  cpp_input_buffer* buffer_ = nullptr;
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  const uint8_t* base_ = nullptr;       // text not yet passed on starts here
  const uint8_t* line_start_ = nullptr; // of the physical line
  const uint8_t* low_ = nullptr;        // the backward scans stop here
  unsigned lines_ = 0;
  bool at_line_start_ = true;
};

bool directives_only_scanner::scan_buffer() {
  buffer_ = reader_->current_buffer;
  buffer_->next_note = buffer_->notes_used = 0;
  buffer_->position = buffer_->line_base = buffer_->next_line;
  buffer_->flags &= static_cast<uint8_t>(~buffer_needs_line);
  end_ = buffer_->text_end;
  if (!is_line_end_byte(*end_))
    internal_check_failed(__FILE__, __LINE__, "cpp_directive_only_process");
  p_ = base_ = line_start_ = low_ = buffer_->position;
  lines_ = 0;
  at_line_start_ = true;

  while (p_ < end_) {
    const uint8_t* at = p_;
    uint8_t c = *p_++;
    switch (c) {
    case ' ':
    case '\t':
    case '\v':
    case '\f':
      continue;
    case '\n':
    case '\r':
      p_ = end_line(at);
      at_line_start_ = true;
      continue;
    case '\\':
      if (p_ < end_ && is_line_end_byte(*p_)) {
        p_ = end_line(p_);
        continue;
      }
      break;
    case '#':
      if (!at_line_start_)
        break;
      return directive(at);
    case '/': {
      const uint8_t* q = skip_splices(p_, end_);
      if (q < end_ && (*q == '*' || *q == '/')) {
        skip_comment(q);
        continue;
      }
      break;
    }
    case '\'': {
      const uint8_t* q = skip_splices(p_, end_);
      if (options_.quote_digit_separators && q < end_ && is_identifier_char(*q) &&
          scan_back(at).in_number)
        break;
      skip_literal(at, false);
      at_line_start_ = false;
      reader_->guard_still_valid = 0;
      continue;
    }
    case '"':
      skip_literal(at, options_.raw_strings && scan_back(at).raw);
      at_line_start_ = false;
      reader_->guard_still_valid = 0;
      continue;
    case '_':
    case 'e':
    case 'i':
    case 'm':
      if (at_line_start_ && options_.module_lines && !reader_->skipping_group && module_line(at))
        return true;
      break;
    default:
      break;
    }
    at_line_start_ = false;
    reader_->guard_still_valid = 0;
  }

  if (!reader_->skipping_group && base_ < end_) {
    size_t length = static_cast<size_t>(end_ - base_);
    if (!is_line_end_byte(end_[-1])) {
      // The last line has no newline of its own: the terminating byte ends it.
      ++length;
      ++lines_;
    }
    pass(base_, length, lines_);
  }
  return false;
}

// The line end at `at` (a carriage return and newline count once): counts the line and
// starts the next one in the line table when text follows.
const uint8_t* directives_only_scanner::end_line(const uint8_t* at) {
  const uint8_t* after = at + 1;
  if (*at == '\r' && after < end_ && *after == '\n')
    ++after;
  ++lines_;
  if (after < end_)
    start_next_source_line(reader_, 127);
  line_start_ = after;
  return after;
}

const uint8_t* directives_only_scanner::consume_splices(const uint8_t* p) {
  while (p + 1 < end_ && *p == '\\' && is_line_end_byte(p[1]))
    p = end_line(p + 1);
  return p;
}

bool directives_only_scanner::directive(const uint8_t* hash) {
  bool skipping = reader_->skipping_group != 0;
  if (!skipping && hash > base_)
    pass(base_, static_cast<size_t>(hash - base_), lines_);
  if (hash + 1 >= end_) {
    // A lone "#" ends the text: a null directive.
    buffer_->next_line = end_;
    return true;
  }
  buffer_->next_line = hash + 1;
  buffer_->flags |= buffer_needs_line;
  fetch_next_line(reader_);
  // Columns in the directive's diagnostics count from the physical line's start.
  buffer_->line_base -= hash + 1 - line_start_;
  int answer = dispatch_directive(reader_, hash != line_start_);
  give_directive_tokens(answer);
  after_handover();
  return true;
}

void directives_only_scanner::give_directive_tokens(int answer) {
  if (answer == 2) {
    if (reader_->directive_token.kind != token_kind_padding)
      give_token(&reader_->directive_token, reader_->directive_token.location);
    if (reader_->current_context != &reader_->base_context) {
      cpp_macro_context* context = reader_->current_context;
      if (context->context_kind != CTX_TOKENS)
        internal_check_failed(__FILE__, __LINE__, "cpp_directive_only_process");
      for (auto* t = static_cast<const cpp_lexeme*>(context->first);
           t != static_cast<const cpp_lexeme*>(context->last); ++t)
        give_token(t, t->location);
      _cpp_pop_context(reader_);
    }
  }
  // A deferred pragma leaves its line to be read as tokens: they go to the client too, so
  // that the scanner never starts over in the middle of the line.
  if (reader_->in_pragma_tokens) {
    give_token(&reader_->directive_token, reader_->directive_token.location);
    while (reader_->in_pragma_tokens) {
      location_t location = 0;
      const cpp_lexeme* token = get_expanded_token_at(reader_, &location);
      if (token->kind == token_kind_padding)
        continue;
      give_token(token, location);
      if (token->kind == kind_byte(tk::EOF_TOKEN))
        break;
    }
  }
}

// After a directive or a module line: where the next text starts.
void directives_only_scanner::after_handover() {
  line_table_record* set = reader_->line_table;
  set->highest_location = set->highest_line;
  const cpp_input_buffer* top = reader_->current_buffer;
  if (!reader_->skipping_group && top != nullptr && top->next_line < top->text_end)
    callback_(reader_, directive_only_location, data_, set->highest_line);
}

// A comment whose "*" or second "/" is at q, after the "/" just read.
void directives_only_scanner::skip_comment(const uint8_t* q) {
  consume_splices(p_);
  location_t start_line = reader_->line_table->highest_line;
  bool line_comment = *q == '/';
  const uint8_t* p = q + 1;
  while (p < end_) {
    uint8_t c = *p;
    if (c == '\\') {
      ++p;
      if (p < end_ && is_line_end_byte(*p))
        p = end_line(p);
      else if (p < end_)
        ++p;
      continue;
    }
    if (is_line_end_byte(c)) {
      p = end_line(p);
      if (line_comment) {
        at_line_start_ = true;
        p_ = low_ = p;
        return;
      }
      continue;
    }
    ++p;
    if (!line_comment && c == '*') {
      p = consume_splices(p);
      if (p < end_ && *p == '/') {
        p_ = low_ = p + 1;
        return;
      }
    }
  }
  if (!line_comment)
    cpp_report_with_line(reader_, level_error, start_line, 0, "unterminated comment");
  p_ = low_ = end_;
}

// Walks back from a quote to see whether it opens a raw string (a double quote) or is a
// digit separator inside a number (an apostrophe).
directives_only_scanner::back_scan_result directives_only_scanner::scan_back(const uint8_t* quote) {
  bool is_double = *quote == '"';
  bool quote_first = is_double;
  bool raw = false;
  bool quote_eight = false;
  bool want_number = false;
  bool maybe_number_start = false;
  const uint8_t* q = quote;
  while ((q = directives_only_back_over_splices(q, low_)) != nullptr) {
    uint8_t c = *q;
    if (quote_first) {
      if (!raw) {
        if (c != 'R')
          break;
        raw = true;
        continue;
      }
      quote_first = false;
      if (c == 'L' || c == 'U' || c == 'u') {
        maybe_number_start = false;
        continue;
      }
      if (c == '8') {
        quote_eight = true;
        continue;
      }
    } else if (quote_eight) {
      if (c != 'u') {
        raw = false;
        break;
      }
      quote_eight = false;
      maybe_number_start = false;
      continue;
    }
    if (is_double && is_identifier_char(c) && !want_number) {
      raw = false;
      break;
    }
    if (is_digit_char(c)) {
      maybe_number_start = true;
    } else if (c == '.') {
      want_number = true;
    } else if (is_identifier_char(c)) {
      maybe_number_start = false;
    } else if (c == '+' || c == '-') {
      const uint8_t* before = directives_only_back_over_splices(q, low_);
      if (before == nullptr ||
          !(*before == 'e' || *before == 'E' || *before == 'p' || *before == 'P'))
        break;
      want_number = true;
      maybe_number_start = false;
    } else if ((c == '\'' || c == '"') && q == low_) {
      // The end of the literal before.
      if (options_.unicode_literals && !maybe_number_start && !want_number)
        raw = false;
      else if (c == '\'' && options_.quote_digit_separators)
        maybe_number_start = true;
      break;
    } else {
      break;
    }
  }
  if (quote_eight)
    raw = false;
  return {raw && !maybe_number_start, maybe_number_start};
}

void directives_only_scanner::skip_literal(const uint8_t* quote, bool raw) {
  line_table_record* set = reader_->line_table;
  location_t where =
      linemap_location_for_column(set, static_cast<uint32_t>(quote - line_start_ + 1));
  uint8_t terminator = *quote;
  const uint8_t* p = quote + 1;
  const uint8_t* delimiter = p;
  size_t delimiter_length = 0;
  if (raw) {
    for (;; ++p) {
      if (p >= end_) {
        cpp_report_with_line(reader_, level_error, where, 0, "unterminated literal");
        p_ = low_ = end_;
        return;
      }
      uint8_t c = *p;
      if (c == '(') {
        delimiter_length = static_cast<size_t>(p - delimiter);
        ++p;
        break;
      }
      if (static_cast<size_t>(p - delimiter) >= raw_delimiter_limit) {
        cpp_report_with_line(reader_, level_error, where, 0,
                             "raw string delimiter longer than %d characters",
                             static_cast<int>(raw_delimiter_limit));
      } else if (c == ')' || c == ' ' || c == '\\' || c == '\t' || c == '\v' || c == '\f' ||
                 c == '\n') {
        cpp_report_with_line(reader_, level_error, where, 0,
                             "invalid character '%c' in raw string delimiter", c);
      } else {
        continue;
      }
      // Either error: an ordinary literal from the delimiter's start.
      raw = false;
      p = delimiter;
      break;
    }
  }

  unsigned escapes = 0;
  while (p < end_) {
    uint8_t c = *p;
    if (is_line_end_byte(c)) {
      // A backslash before the newline was a splice; an even run was already paired.
      p = end_line(p);
      escapes = 0;
      continue;
    }
    ++p;
    if (raw) {
      if (c == ')' && static_cast<size_t>(end_ - p) > delimiter_length &&
          std::memcmp(p, delimiter, delimiter_length) == 0 && p[delimiter_length] == '"') {
        p += delimiter_length + 1;
        p_ = p;
        low_ = p - 1;
        return;
      }
      continue;
    }
    if (c == '\\') {
      ++escapes;
      continue;
    }
    // Every other byte, ")" included, ends a pending escape.
    if (c == terminator && (escapes & 1) == 0) {
      p_ = p;
      low_ = p - 1;
      return;
    }
    escapes = 0;
  }
  cpp_report_with_line(reader_, level_error, where, 0, "unterminated literal");
  p_ = low_ = end_;
}

// A module keyword's first byte at `at`, at the start of a line.
bool directives_only_scanner::module_line(const uint8_t* at) {
  const uint8_t* q = nullptr;
  bool import = false;
  switch (*at) {
  case 'e':
    q = directives_only_keyword("export", at + 1, end_);
    if (q == nullptr || q >= end_)
      return false;
    if (*q == 'i') {
      import = true;
      q = directives_only_keyword("import", q + 1, end_);
    } else if (*q == 'm') {
      q = directives_only_keyword("module", q + 1, end_);
    } else {
      return false;
    }
    break;
  case 'i':
    import = true;
    q = directives_only_keyword("import", at + 1, end_);
    break;
  case 'm':
    q = directives_only_keyword("module", at + 1, end_);
    break;
  default:
    import = true;
    q = directives_only_keyword("__import", at + 1, end_);
    break;
  }
  if (q == nullptr || !module_line_follows(q, import))
    return false;

  const uint8_t* start = at;
  while (start > line_start_ && is_blank_byte(start[-1]))
    --start;
  if (start > base_)
    pass(base_, static_cast<size_t>(start - base_), lines_);
  buffer_->next_line = start;
  buffer_->flags |= buffer_needs_line;
  location_t location = 0;
  const cpp_lexeme* token = get_expanded_token_at(reader_, &location);
  if (!reader_->in_pragma_tokens && token->kind != kind_byte(tk::PRAGMA_EOL)) {
    // The tokens make no module line after all (a named operator or a string with a suffix
    // after the keyword): the rest of the line goes on as tokens, read as a directive's are
    // so that nothing beyond the line is read.
    reader_->directive_kind = 1;
    for (; token->kind != kind_byte(tk::EOF_TOKEN);
         token = get_expanded_token_at(reader_, &location))
      if (token->kind != token_kind_padding)
        give_token(token, location);
    reader_->directive_kind = 0;
  } else {
    for (;; token = get_expanded_token_at(reader_, &location)) {
      if (token->kind != token_kind_padding)
        give_token(token, location);
      if (token->kind == kind_byte(tk::PRAGMA_EOL))
        break;
    }
  }
  after_handover();
  reader_->guard_still_valid = 0;
  return true;
}

// Whether the byte at q, after a module keyword and its blanks, makes a module line.
bool directives_only_scanner::module_line_follows(const uint8_t* q, bool import) const {
  if (q >= end_)
    return false;
  uint8_t c = *q;
  const uint8_t* next = skip_splices(q + 1, end_);
  auto raw_prefix = [&](const uint8_t* r) {
    return options_.raw_strings && *r == 'R' && *skip_splices(r + 1, end_) == '"';
  };
  if (is_identifier_start(c) && c != '_') {
    if (c == 'R')
      return !(options_.raw_strings && *next == '"');
    if (c == 'L' || c == 'U' || c == 'u') {
      const uint8_t* r = next;
      if (c == 'u' && *r == '8')
        r = skip_splices(r + 1, end_);
      return !(*r == '"' || *r == '\'' || raw_prefix(r));
    }
    return true;
  }
  switch (c) {
  case '_':
    return true;
  case ':':
    return !(*next == ':' || (options_.accept_digraphs && *next == '>'));
  case ';':
    return !import;
  case '"':
    return import;
  case '<':
    return import && !(*next == '<' || *next == '=' || (options_.accept_digraphs && *next == ':'));
  default:
    return false;
  }
}

} // namespace

const uint8_t* directives_only_keyword(const char* keyword, const uint8_t* position,
                                       const uint8_t* limit) {
  const uint8_t* p = position;
  for (const char* k = keyword + 1; *k != '\0'; ++k) {
    p = skip_splices(p, limit);
    if (p >= limit || *p != static_cast<uint8_t>(*k))
      return nullptr;
    ++p;
  }
  p = skip_splices(p, limit);
  if (p < limit && is_identifier_char(*p))
    return nullptr;
  while (p < limit && is_blank_byte(*p))
    p = skip_splices(p + 1, limit);
  return p;
}

const uint8_t* directives_only_back_over_splices(const uint8_t* position, const uint8_t* bound) {
  const uint8_t* p = position;
  for (;;) {
    if (p <= bound)
      return nullptr;
    --p;
    // p is a newline ending a splice when a backslash stands right before its line end.
    if (*p == '\n' && p - 1 >= bound && p[-1] == '\\') {
      --p;
      continue;
    }
    if (*p == '\n' && p - 2 >= bound && p[-1] == '\r' && p[-2] == '\\') {
      p -= 2;
      continue;
    }
    if (*p == '\r' && p - 1 >= bound && p[-1] == '\\') {
      --p;
      continue;
    }
    return p;
  }
}

void cpp_directive_only_process(cpp_processor* reader, void* data,
                                directive_only_callback callback) {
  directives_only_scanner scanner(reader, data, callback);
  scanner.run();
}
