// The three phases of the format engine, its tokens and elements; see format.h.
#include "libpp/pretty-print/format.h"

#include "libpp/line-map/ranged_location.h"
#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/pp_check.h"
#include "libutil/memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <sys/types.h>

// ---- Tokens and token lists ----

pp_token_with_string::~pp_token_with_string() {
  if (m_owned)
    std::free(const_cast<char*>(m_value));
}

// The source keeps its obstack but gives up its tokens, so its destructor finds an empty list and
// no token is destroyed twice.
pp_token_list::pp_token_list(pp_token_list&& other) noexcept
    : m_obstack(other.m_obstack), m_first(other.m_first), m_end(other.m_end) {
  other.m_first = other.m_end = nullptr;
}

pp_token_list& pp_token_list::operator=(pp_token_list&& other) noexcept {
  // Without this test, self-assignment would run clear() and destroy the very tokens it is about
  // to take over.
  if (this != &other) {
    clear();
    // The tokens were allocated on the other list's obstack, so the pointer moves with them and
    // later insertions and merges draw from the same place.
    m_obstack = other.m_obstack;
    m_first = other.m_first;
    m_end = other.m_end;
    other.m_first = other.m_end = nullptr;
  }
  return *this;
}

pp_token_list::~pp_token_list() {
  clear();
}

void pp_token_list::clear() {
  for (pp_token* tok = m_first; tok;) {
    // The link is read first because the token's lifetime ends with the destructor call.
    pp_token* next = tok->m_next;
    tok->~pp_token();
    tok = next;
  }
  m_first = m_end = nullptr;
}

pp_token_list* pp_token_list::make(obstack* ob) {
  return allocate_object<pp_token_list>(ob, ob);
}

void pp_token_list::push_back(pp_token* tok) {
  PP_CHECK((m_first == nullptr) == (m_end == nullptr));
  // A token may be in one list at a time. The sole token of this list also has two null links,
  // hence the extra comparison with m_first.
  PP_CHECK(tok->m_prev == nullptr && tok->m_next == nullptr && tok != m_first);
  if (!m_first) {
    m_first = m_end = tok;
    return;
  }
  tok->m_prev = m_end;
  m_end->m_next = tok;
  m_end = tok;
}

void pp_token_list::push_back_text(const char* text, bool owned) {
  PP_CHECK(text);
  if (!*text) {
    // The list takes over an owned text even when it drops it, so an empty malloc'd string has to
    // be freed here.
    if (owned)
      std::free(const_cast<char*>(text));
    return;
  }
  push_back_new<pp_token_text>(text, owned);
}

// The byte gets its own two-byte heap string, which the token owns and frees. Only the token
// itself comes from the obstack.
void pp_token_list::push_back_byte(char c) {
  char* text = static_cast<char*>(malloc_or_exit(2));
  text[0] = c;
  text[1] = '\0';
  push_back_new<pp_token_text>(text, true);
}

// Tokens are relinked, not copied, and stay in the memory of the other list's obstack, which must
// therefore live as long as this list uses them. pop_front clears both links, as push_back
// demands.
void pp_token_list::push_back_list(pp_token_list&& other) {
  while (pp_token* tok = other.pop_front())
    push_back(tok);
}

void pp_token_list::insert_after(pp_token* tok, pp_token* position) {
  PP_CHECK(tok->m_prev == nullptr && tok->m_next == nullptr);
  PP_CHECK(position && m_first && m_end);
  PP_CHECK((position->m_next == nullptr) == (position == m_end));
  tok->m_prev = position;
  tok->m_next = position->m_next;
  if (position->m_next)
    position->m_next->m_prev = tok;
  else
    m_end = tok;
  position->m_next = tok;
}

// Unlinks the token without destroying it: the caller must either run its destructor or link it
// again. Both links are cleared so that push_back and insert_after accept it.
pp_token* pp_token_list::remove_token(pp_token* tok) {
  PP_CHECK(tok && m_first && m_end);
  PP_CHECK((tok->m_prev == nullptr) == (tok == m_first));
  PP_CHECK((tok->m_next == nullptr) == (tok == m_end));
  if (tok->m_prev)
    tok->m_prev->m_next = tok->m_next;
  else
    m_first = tok->m_next;
  if (tok->m_next)
    tok->m_next->m_prev = tok->m_prev;
  else
    m_end = tok->m_prev;
  tok->m_prev = tok->m_next = nullptr;
  return tok;
}

pp_token* pp_token_list::pop_front() {
  PP_CHECK((m_first == nullptr) == (m_end == nullptr));
  pp_token* tok = m_first;
  if (!tok)
    return nullptr;
  PP_CHECK(tok->m_prev == nullptr);
  m_first = tok->m_next;
  if (m_first)
    m_first->m_prev = nullptr;
  else
    m_end = nullptr;
  tok->m_next = nullptr;
  return tok;
}

// Runs each custom token's add_to_phase_3 into a temporary list on the same obstack and splices
// the result in where the token stood.
void pp_token_list::replace_custom_tokens() {
  for (pp_token* tok = m_first; tok;) {
    // Taken before the splice, so the walk resumes behind the inserted tokens and does not visit
    // them.
    pp_token* next = tok->m_next;
    if (tok->m_kind == pp_token_kind::custom_data) {
      auto* custom = static_cast<pp_token_custom_data*>(tok);
      pp_token_list replacement(m_obstack);
      // A false result leaves the custom token in the list, where default_token_printer fails a
      // check on it. True with nothing added simply deletes the token.
      if (custom->m_value && custom->m_value->add_to_phase_3(replacement)) {
        pp_token* position = tok;
        // Advancing position keeps the order: with C yielding X and Y, [A, C, B] becomes [A, C, X,
        // Y, B], and removing C leaves [A, X, Y, B].
        while (pp_token* sub = replacement.pop_front()) {
          PP_CHECK(sub->m_kind != pp_token_kind::custom_data);
          insert_after(sub, position);
          position = sub;
        }
        remove_token(tok)->~pp_token();
      }
    }
    tok = next;
  }
}

// Joins each run of two or more text tokens into its first token. apply_urlifier depends on this,
// since it recognises quoted text only as a single token.
void pp_token_list::merge_consecutive_text_tokens() {
  for (pp_token* tok = m_first; tok; tok = tok->m_next) {
    if (tok->m_kind != pp_token_kind::text || !tok->m_next ||
        tok->m_next->m_kind != pp_token_kind::text)
      continue;
    // The run is measured first so that one block suffices: "ab" followed by "c" gives a total of
    // 3 and a block of 4 bytes with the terminator.
    size_t total = 0;
    for (pp_token* t = tok; t && t->m_kind == pp_token_kind::text; t = t->m_next)
      total += std::strlen(static_cast<pp_token_text*>(t)->m_value);
    // Bytes already growing on the obstack would otherwise become the start of the merged block.
    PP_CHECK(obstack_object_size(m_obstack) == 0);
    obstack_blank(m_obstack, total + 1);
    char* merged = static_cast<char*>(obstack_finish(m_obstack));
    char* p = merged;
    auto* first = static_cast<pp_token_text*>(tok);
    size_t n = std::strlen(first->m_value);
    std::memcpy(p, first->m_value, n);
    p += n;
    while (tok->m_next && tok->m_next->m_kind == pp_token_kind::text) {
      auto* t = static_cast<pp_token_text*>(remove_token(tok->m_next));
      n = std::strlen(t->m_value);
      std::memcpy(p, t->m_value, n);
      p += n;
      t->~pp_token_text();
    }
    *p = '\0';
    // The old string can go only now that it has been copied. The merged one is obstack memory, so
    // the token must stop owning its value or its destructor would call free on it.
    if (first->m_owned)
      std::free(const_cast<char*>(first->m_value));
    first->m_value = merged;
    first->m_owned = false;
  }
}

// The link goes inside the quotes: BEGIN_QUOTE BEGIN_URL TEXT END_URL END_QUOTE.
void pp_token_list::apply_urlifier(const urlifier& url) {
  // Looks for exactly BEGIN_QUOTE, TEXT, END_QUOTE. A quoted run holding a colour, or text still
  // split over two tokens, gets no link.
  for (pp_token* tok = m_first; tok;) {
    pp_token* text = tok->m_next;
    pp_token* close = text ? text->m_next : nullptr;
    if (tok->m_kind == pp_token_kind::begin_quote && text && text->m_kind == pp_token_kind::text &&
        close && close->m_kind == pp_token_kind::end_quote) {
      const char* quoted = static_cast<pp_token_text*>(text)->m_value;
      if (char* address = url.url_for_quoted_text(quoted, std::strlen(quoted))) {
        // The token owns the malloc'd address and frees it on destruction, which meets the
        // urlifier's rule that the caller frees the result.
        insert_after(allocate_object<pp_token_begin_url>(m_obstack, address, true), tok);
        insert_after(allocate_object<pp_token_end_url>(m_obstack), text);
      }
      // Nothing inside the quotes can start another match, so the walk resumes after the closing
      // quote.
      tok = close->m_next;
      continue;
    }
    tok = tok->m_next;
  }
}

void pp_token_dump(const pp_token* tok, FILE* stream) {
  switch (tok->m_kind) {
  case pp_token_kind::text: {
    auto* t = static_cast<const pp_token_with_string*>(tok);
    PP_CHECK(t->m_value);
    std::fprintf(stream, "TEXT(\"%s\")", t->m_value);
    return;
  }
  case pp_token_kind::begin_color: {
    auto* t = static_cast<const pp_token_with_string*>(tok);
    PP_CHECK(t->m_value);
    std::fprintf(stream, "BEGIN_COLOR(\"%s\")", t->m_value);
    return;
  }
  case pp_token_kind::end_color:
    std::fputs("END_COLOR", stream);
    return;
  case pp_token_kind::begin_quote:
    std::fputs("BEGIN_QUOTE", stream);
    return;
  case pp_token_kind::end_quote:
    std::fputs("END_QUOTE", stream);
    return;
  case pp_token_kind::begin_url: {
    auto* t = static_cast<const pp_token_with_string*>(tok);
    PP_CHECK(t->m_value);
    std::fprintf(stream, "BEGIN_URL(\"%s\")", t->m_value);
    return;
  }
  case pp_token_kind::end_url:
    std::fputs("END_URL", stream);
    return;
  case pp_token_kind::event_id: {
    auto* t = static_cast<const pp_token_event_id*>(tok);
    PP_CHECK(t->m_event_id != -1);
    // Ids are stored from 0 and shown from 1, so id 0 is dumped as EVENT((1)).
    std::fprintf(stream, "EVENT((%i))", t->m_event_id + 1);
    return;
  }
  case pp_token_kind::custom_data: {
    auto* t = static_cast<const pp_token_custom_data*>(tok);
    PP_CHECK(t->m_value);
    std::fputs("CUSTOM(", stream);
    t->m_value->dump(stream);
    std::fputc(')', stream);
    return;
  }
  }
  // Every case above returns, so this is reached only by a kind outside the enumeration.
  PP_CHECK(false);
}

void pp_token_list_dump(const pp_token_list& list, FILE* stream) {
  std::fputc('[', stream);
  for (const pp_token* tok = list.m_first; tok; tok = tok->m_next) {
    if (tok != list.m_first)
      std::fputs(", ", stream);
    pp_token_dump(tok, stream);
  }
  std::fputs("]\n", stream);
}

// Appends a chunk after the last one by finding the null terminator and moving it up one slot; the
// check keeps room for it. The text is borrowed and must last until the message is output.
void append_formatted_chunk(pp_formatted_chunks* chunks, obstack* ob, const char* text) {
  int i = 0;
  while (chunks->m_args[i])
    ++i;
  PP_CHECK(i + 1 < pp_max_chunks);
  pp_token_list* list = pp_token_list::make(ob);
  list->push_back_text(text, false);
  chunks->m_args[i] = list;
  chunks->m_args[i + 1] = nullptr;
}

void pp_formatted_chunks_dump(const pp_formatted_chunks* chunks, FILE* stream, int indent) {
  for (int i = 0; i < pp_max_chunks && chunks->m_args[i]; ++i) {
    std::fprintf(stream, "%*s%i: ", indent, "", i);
    pp_token_list_dump(*chunks->m_args[i], stream);
  }
}

// ---- Phases ----

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Ends the text growing on ob and pushes it as an unowned TEXT token.
void push_pending_text(obstack* ob, pp_token_list* list) {
  // With nothing growing there is no token to make, so adjacent markup does not leave empty texts
  // between its tokens.
  if (obstack_object_size(ob) == 0)
    return;
  obstack_1grow(ob, '\0');
  list->push_back_text(static_cast<const char*>(obstack_finish(ob)), false);
}

// Reads "N$" at p (N from 1 to the argument limit), storing N - 1; false when malformed.
bool read_argument_number(const char*& p, unsigned* index) {
  // "2$s" stores 1 and leaves p at "s". "0$", "31$" and "2s" return false with p unmoved, and a
  // number too large for strtoul comes back as ULONG_MAX and fails the upper limit too.
  char* end;
  unsigned long n = std::strtoul(p, &end, 10);
  if (*end != '$' || n < 1 || n > static_cast<unsigned long>(pp_max_arguments))
    return false;
  p = end + 1;
  *index = static_cast<unsigned>(n - 1);
  return true;
}

bool is_modifier(char c) {
  return c == 'q' || c == 'w' || c == 'l' || c == 'z' || c == 't' || c == '+' || c == '#';
}

// Phase 1 reads no arguments. It splits the format into chunks and notes in formatters which chunk
// renders which argument: "a %d b" gives TEXT("a "), TEXT("d") and TEXT(" b"), with formatters[0]
// pointing at the middle one. Quote, colour-end and link-end markup needs no argument and becomes
// tokens within the literal chunks.
void format_phase_1(const format_arguments* text, obstack* ob, pp_formatted_chunks* chunks,
                    pp_token_list** formatters) {
  int chunk = 0;
  int directives = 0;
  unsigned next_unnumbered = 0;
  bool any_numbered = false;
  bool any_unnumbered = false;
  pp_token_list* current = chunks->m_args[chunk++] = pp_token_list::make(ob);

  const char* p = text->format;
  while (*p) {
    if (*p != '%') {
      obstack_1grow(ob, static_cast<unsigned char>(*p++));
      continue;
    }
    ++p;
    switch (*p) {
    case '\0':
      PP_CHECK(false); // a lone '%' ends the format
      break;
    case '%':
      obstack_1grow(ob, '%');
      ++p;
      continue;
    case '<':
      // Literal text gathered so far must become a token before the markup does, or it would be
      // printed after it. The other markup cases do the same.
      push_pending_text(ob, current);
      current->push_back_new<pp_token_begin_quote>();
      ++p;
      continue;
    case '>':
    case '\'':
      push_pending_text(ob, current);
      current->push_back_new<pp_token_end_quote>();
      ++p;
      continue;
    case 'R':
      push_pending_text(ob, current);
      current->push_back_new<pp_token_end_color>();
      ++p;
      continue;
    case '}':
      push_pending_text(ob, current);
      current->push_back_new<pp_token_end_url>();
      ++p;
      continue;
    case 'm': {
      // The error text joins the literal text directly and is not scanned again, so a '%' in it is
      // harmless, and no argument is used up.
      const char* error_text = describe_errno(text->err_no);
      obstack_grow(ob, error_text, std::strlen(error_text));
      ++p;
      continue;
    }
    default:
      break;
    }

    // A directive: its own chunk, recorded as the formatter of its argument.
    PP_CHECK(directives < pp_max_arguments - 1);
    // At most 29 directives pass the check. Each adds its own chunk and at most one literal chunk
    // after it, so with the first chunk there are at most 59, leaving the last of the 60 slots for
    // the null terminator.
    ++directives;
    push_pending_text(ob, current);
    current = chunks->m_args[chunk++] = pp_token_list::make(ob);

    unsigned argument = 0;
    bool numbered = is_digit(*p);
    if (numbered) {
      // Numbered and unnumbered directives cannot be mixed in one format, because the two ways of
      // assigning arguments could collide.
      PP_CHECK(!any_unnumbered);
      any_numbered = true;
      PP_CHECK(read_argument_number(p, &argument));
    } else {
      PP_CHECK(!any_numbered);
      any_unnumbered = true;
      argument = next_unnumbered++;
    }
    PP_CHECK(argument < static_cast<unsigned>(pp_max_arguments));
    // The argument list is read once from front to back, so each argument can have one directive
    // only: "%1$s %1$s" fails here.
    PP_CHECK(formatters[argument] == nullptr);
    formatters[argument] = current;

    // Only what follows the number is stored, so "%2$qs" leaves "qs" for phase 2, which interprets
    // the modifiers and rejects repeated or conflicting ones.
    while (*p && is_modifier(*p))
      obstack_1grow(ob, static_cast<unsigned char>(*p++));
    PP_CHECK(*p != '\0'); // the format ends inside a directive
    char conversion = *p++;
    obstack_1grow(ob, static_cast<unsigned char>(conversion));

    if (conversion == '.') {
      if (is_digit(*p)) {
        while (is_digit(*p))
          obstack_1grow(ob, static_cast<unsigned char>(*p++));
      } else {
        PP_CHECK(*p == '*');
        obstack_1grow(ob, '*');
        ++p;
        // The precision and the string are two arguments formatted by one chunk.
        unsigned other;
        // The precision must be the argument just before the string: "%2$.*1$s" has argument 1 and
        // precision 0. Both slots then point at this chunk, and phase 2 reads the int and the
        // string one after the other.
        if (numbered) {
          PP_CHECK(is_digit(*p));
          unsigned precision = 0;
          PP_CHECK(read_argument_number(p, &precision));
          PP_CHECK(argument >= 1 && precision == argument - 1);
          other = precision;
        } else {
          PP_CHECK(!is_digit(*p));
          // Here the precision took the number assigned above and the string takes the next, so
          // "%.*s" at the start of a format fills slots 0 and 1.
          other = next_unnumbered++;
          PP_CHECK(other < static_cast<unsigned>(pp_max_arguments));
        }
        PP_CHECK(formatters[other] == nullptr);
        formatters[other] = current;
      }
      PP_CHECK(*p == 's');
      obstack_1grow(ob, 's');
      ++p;
    }

    obstack_1grow(ob, '\0');
    current->push_back_text(static_cast<const char*>(obstack_finish(ob)), false);
    // A literal chunk is opened only if more format follows. Otherwise the directive's chunk stays
    // the last one, and the final push_pending_text has nothing to add.
    if (*p)
      current = chunks->m_args[chunk++] = pp_token_list::make(ob);
  }
  push_pending_text(ob, current);
  chunks->m_args[chunk] = nullptr;
}

// Formats into the buffer's fixed scratch array and appends the result; vsnprintf cuts off output
// that does not fit.
void append_number(pretty_printer* pp, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(pp->m_buffer->m_digit_buffer, sizeof pp->m_buffer->m_digit_buffer, format, ap);
  va_end(ap);
  pp_append_string(pp, pp->m_buffer->m_digit_buffer);
}

// d and i: int, or a 64-bit value with a length or w.
void format_signed(pretty_printer* pp, va_list& ap, int length, bool wide) {
  if (wide) {
    append_number(pp, "%ld", va_arg(ap, long));
    return;
  }
  switch (length) {
  case 0:
    append_number(pp, "%d", va_arg(ap, int));
    break;
  case 1:
    append_number(pp, "%ld", va_arg(ap, long));
    break;
  case 2:
    append_number(pp, "%lld", va_arg(ap, long long));
    break;
  case 3:
    append_number(pp, "%ld", static_cast<long>(va_arg(ap, ssize_t)));
    break;
  default:
    append_number(pp, "%ld", static_cast<long>(va_arg(ap, ptrdiff_t)));
    break;
  }
}

// o, u and x; conv is the printf conversion letter.
void format_unsigned(pretty_printer* pp, va_list& ap, int length, bool wide, char conv) {
  // Holds a printf format built for the argument's width, such as "%lu" for u with l. The longest,
  // "%#lx" and "%llu", take five bytes with the terminator.
  char format[8];
  if (wide) {
    // Hexadecimal with w gets a prefix that plain x does not: 255 prints as 0xff with "%wx" but as
    // ff with "%x".
    std::snprintf(format, sizeof format, conv == 'x' ? "%%#l%c" : "%%l%c", conv);
    append_number(pp, format, va_arg(ap, unsigned long));
    return;
  }
  switch (length) {
  case 0:
    std::snprintf(format, sizeof format, "%%%c", conv);
    append_number(pp, format, va_arg(ap, unsigned));
    break;
  case 1:
  case 3:
    std::snprintf(format, sizeof format, "%%l%c", conv);
    append_number(pp, format, va_arg(ap, unsigned long));
    break;
  default:
    std::snprintf(format, sizeof format, "%%ll%c", conv);
    append_number(pp, format, va_arg(ap, unsigned long long));
    break;
  }
}

// Phase 2 points the buffer at the chunk obstack, so the printer's ordinary append functions build
// argument text there instead of writing output. Each result replaces the directive text in its
// chunk, and the printer's settings are put back at the end.
void format_phase_2(pretty_printer* pp, format_arguments* text, pp_token_list** formatters) {
  output_buffer* buffer = pp->m_buffer;
  obstack* ob = &buffer->m_chunk_obstack;
  buffer->m_obstack = ob;
  int32_t old_line_length = buffer->m_line_length;
  diagnostic_prefixing_rule old_rule = pp->prefix_rule;
  int32_t old_wrap_width = pp->wrap_width;
  // Prefixes and line wrapping belong to the finished message. Left on, they could put a prefix or
  // line break inside a rendered argument.
  pp->prefix_rule = prefix_never;
  pp_set_wrap_width(pp, 0);
  // A reference, so each va_arg advances the caller's list, and the format decoder, which receives
  // text, continues from the same position.
  va_list& ap = *text->args;

  int argno = 0;
  for (; argno < pp_max_arguments && formatters[argno]; ++argno) {
    pp_token_list* list = formatters[argno];
    // Phase 1 left exactly one text token here, holding the modifiers and conversion letter.
    PP_CHECK(list->m_first && list->m_first == list->m_end &&
             list->m_first->m_kind == pp_token_kind::text);
    const char* p = static_cast<pp_token_text*>(list->m_first)->m_value;

    bool quote = false, wide = false, plus = false, hash = false;
    int length = 0; // 0 none, 1 l, 2 ll, 3 z, 4 t
    for (;; ++p) {
      if (*p == 'q') {
        PP_CHECK(!quote);
        quote = true;
      } else if (*p == '+') {
        PP_CHECK(!plus);
        plus = true;
      } else if (*p == '#') {
        PP_CHECK(!hash);
        hash = true;
      } else if (*p == 'w') {
        PP_CHECK(!wide && length == 0);
        wide = true;
      } else if (*p == 'l') {
        // Two l's count up to 2. The bound also rejects an l after z or t, whose codes are 3 and
        // 4.
        PP_CHECK(length < 2 && !wide);
        ++length;
      } else if (*p == 'z' || *p == 't') {
        PP_CHECK(length == 0 && !wide);
        length = *p == 'z' ? 3 : 4;
      } else {
        break;
      }
    }

    pp_token_list* formatted = pp_token_list::make(ob);
    if (quote)
      formatted->push_back_new<pp_token_begin_quote>();

    switch (*p) {
    case 'd':
    case 'i':
      format_signed(pp, ap, length, wide);
      break;
    case 'o':
    case 'u':
    case 'x':
      format_unsigned(pp, ap, length, wide, *p);
      break;
    case 'f':
      append_number(pp, "%f", va_arg(ap, double));
      break;
    case 'p':
      append_number(pp, "%p", va_arg(ap, void*));
      break;
    case 'c': {
      int c = va_arg(ap, int);
      // Inside quotes, a character outside printable ASCII is escaped; unquoted, it is appended as
      // it is.
      if (quote && !(c >= 0x20 && c <= 0x7e)) {
        char byte = static_cast<char>(c);
        pp_append_escaped(pp, &byte, 1);
      } else {
        pp_append_char(pp, c);
      }
      break;
    }
    case 's': {
      const char* s = va_arg(ap, const char*);
      PP_CHECK(s);
      if (quote)
        pp_append_escaped(pp, s, -1);
      else
        pp_append_string(pp, s);
      break;
    }
    case '.': {
      ++p;
      int precision;
      if (*p == '*') {
        precision = va_arg(ap, int);
        ++p;
        // The string is the next argument, formatted by this same chunk.
        PP_CHECK(argno + 1 < pp_max_arguments && formatters[argno + 1] == list);
        ++argno;
      } else {
        precision = static_cast<int>(std::strtol(p, nullptr, 10));
        while (is_digit(*p))
          ++p;
      }
      PP_CHECK(*p == 's');
      const char* s = va_arg(ap, const char*);
      PP_CHECK(s);
      // A precision is an upper bound in bytes: "%.3s" prints "abc" for "abcdef". strnlen looks no
      // further than that, so the string needs no terminator within the bound. A negative
      // precision prints the whole string.
      size_t n = precision < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(precision));
      pp_append_range(pp, s, s + n);
      break;
    }
    case 'B': {
      const text_slice* slice = va_arg(ap, const text_slice*);
      if (quote)
        pp_append_escaped(pp, slice->data, static_cast<ptrdiff_t>(slice->length));
      else
        pp_write_range(pp, slice->data, slice->data + slice->length);
      break;
    }
    case 'Z': {
      // The array and its count are two reads from the list under a single argument number, so the
      // next numbered argument is the one after the count.
      const int* values = va_arg(ap, const int*);
      unsigned count = va_arg(ap, unsigned);
      for (unsigned i = 0; i < count; ++i) {
        if (i > 0) {
          pp_append_char(pp, ',');
          pp_append_space(pp);
        }
        append_number(pp, "%i", values[i]);
      }
      break;
    }
    case '@': {
      const int* id = va_arg(ap, const int*);
      PP_CHECK(*id != -1);
      push_pending_text(ob, formatted);
      formatted->push_back_new<pp_token_event_id>(*id);
      break;
    }
    case 'e': {
      pp_element* element = va_arg(ap, pp_element*);
      // The element gets the address of the local quote flag. If it opens or closes a quote
      // itself, the code after the switch sees the change and adds a closing quote only when one
      // is still open.
      markup_context ctx{pp, buffer, &quote, formatted};
      element->add_to_phase_2(ctx);
      break;
    }
    case 'r': {
      const char* color = va_arg(ap, const char*);
      push_pending_text(ob, formatted);
      // The colour name is borrowed, like the address of a link below, so both must stay valid
      // until the message has been output.
      formatted->push_back_new<pp_token_begin_color>(color, false);
      break;
    }
    case '{': {
      const char* address = va_arg(ap, const char*);
      push_pending_text(ob, formatted);
      formatted->push_back_new<pp_token_begin_url>(address, false);
      break;
    }
    default:
      PP_CHECK(pp->m_format_decoder);
      // The decoder handles every other conversion letter and returns false for one it does not
      // know. It may change the quote flag and add tokens to the list directly.
      PP_CHECK(pp->m_format_decoder(pp, text, p, length, wide, plus, hash, &quote, *formatted));
      break;
    }
    // Collects the text the cases left growing on the obstack. It has to precede the closing
    // quote, and the next allocate_object requires that nothing is growing.
    push_pending_text(ob, formatted);
    if (quote)
      formatted->push_back_new<pp_token_end_quote>();

    *list = std::move(*formatted);
  }
  // A gap in the argument numbers would leave later arguments unread and their directives
  // printed as they stand.
  for (int i = argno; i < pp_max_arguments; ++i)
    PP_CHECK(formatters[i] == nullptr);

  // Runs once all arguments are rendered but while appended text still goes to the chunk obstack.
  if (pp->m_format_postprocessor)
    pp->m_format_postprocessor->handle(pp);

  buffer->m_obstack = &buffer->m_formatted_obstack;
  // The rendered arguments have not been output yet, so the column they advanced is put back.
  buffer->m_line_length = old_line_length;
  pp->prefix_rule = old_rule;
  pp_set_wrap_width(pp, old_wrap_width);
  pp->emitted_prefix = false;
  pp->indentation = 0;
}

int one_based(int32_t id) {
  PP_CHECK(id != -1);
  return id + 1;
}

void pop_formatted_chunks(pretty_printer* pp) {
  output_buffer* buffer = pp->m_buffer;
  pp_formatted_chunks* chunks = buffer->m_cur_formatted_chunks;
  PP_CHECK(chunks);
  buffer->m_cur_formatted_chunks = chunks->m_prev;
  // obstack_free releases the chunk array and everything allocated after it, so messages must be
  // popped newest first.
  obstack_free(&buffer->m_chunk_obstack, chunks);
}

} // namespace

location_t format_arguments_get_location(const format_arguments* arguments, unsigned index) {
  if (index != 0 || !arguments->location)
    return UNKNOWN_LOCATION;
  return ranged_location_get_loc(arguments->location, 0);
}

void format_arguments_set_location(format_arguments* arguments, unsigned index, location_t loc,
                                   range_display_kind kind) {
  PP_CHECK(arguments->location);
  ranged_location_set_range(arguments->location, static_cast<int>(index), loc, kind);
}

// Every pp_format must be followed by pp_output_formatted_text, which pops the chunks pushed here.
// The m_prev link lets a second message be formatted and output while an earlier one still waits.
void pp_format(pretty_printer* pp, format_arguments* arguments) {
  PP_CHECK(arguments);
  output_buffer* buffer = pp->m_buffer;
  auto* chunks = allocate_object<pp_formatted_chunks>(&buffer->m_chunk_obstack);
  chunks->m_prev = buffer->m_cur_formatted_chunks;
  chunks->m_args[0] = nullptr;
  buffer->m_cur_formatted_chunks = chunks;

  // Indexed by argument number and null where no directive uses it. It is needed only between the
  // two phases.
  pp_token_list* formatters[pp_max_arguments] = {};
  format_phase_1(arguments, &buffer->m_chunk_obstack, chunks, formatters);
  format_phase_2(pp, arguments, formatters);
}

void default_token_printer(pretty_printer* pp, const pp_token_list& tokens) {
  for (const pp_token* tok = tokens.m_first; tok; tok = tok->m_next) {
    switch (tok->m_kind) {
    case pp_token_kind::text:
      pp_append_string(pp, static_cast<const pp_token_text*>(tok)->m_value);
      break;
    case pp_token_kind::begin_color:
      pp_append_string(pp,
                       color_start_code(pp->m_show_color,
                                        static_cast<const pp_token_begin_color*>(tok)->m_value));
      break;
    case pp_token_kind::end_color:
      pp_append_string(pp, color_stop_code(pp->m_show_color));
      break;
    case pp_token_kind::begin_quote:
      pp_begin_quote(pp, pp->m_show_color);
      break;
    case pp_token_kind::end_quote:
      pp_end_quote(pp, pp->m_show_color);
      break;
    case pp_token_kind::begin_url:
      begin_url(pp, static_cast<const pp_token_begin_url*>(tok)->m_value);
      break;
    case pp_token_kind::end_url:
      end_url(pp);
      break;
    case pp_token_kind::event_id: {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d",
                    one_based(static_cast<const pp_token_event_id*>(tok)->m_event_id));
      pp_append_string(pp, color_start_code(pp->m_show_color, "path"));
      pp_append_char(pp, '(');
      pp_append_string(pp, digits);
      pp_append_char(pp, ')');
      pp_append_string(pp, color_stop_code(pp->m_show_color));
      break;
    }
    default:
      PP_CHECK(false); // custom tokens must have been replaced
    }
  }
}

void pp_output_formatted_text(pretty_printer* pp, const urlifier* url) {
  output_buffer* buffer = pp->m_buffer;
  // Holds once phase 2 has switched the buffer back; printing before that would add the message to
  // its own chunk obstack.
  PP_CHECK(buffer->m_obstack == &buffer->m_formatted_obstack);
  pp_formatted_chunks* chunks = buffer->m_cur_formatted_chunks;
  PP_CHECK(chunks);

  pp_token_list* tokens = pp_token_list::make(&buffer->m_chunk_obstack);
  // Walking the chunks by index restores format order, whatever order the arguments were rendered
  // in, and leaves each chunk's list empty.
  for (int i = 0; chunks->m_args[i]; ++i)
    tokens->push_back_list(std::move(*chunks->m_args[i]));

  // The order matters: custom tokens may yield text, merging then joins it with its neighbours,
  // and the urlifier needs each quoted text in one piece.
  tokens->replace_custom_tokens();
  tokens->merge_consecutive_text_tokens();
  if (url)
    tokens->apply_urlifier(*url);

  if (pp->m_token_printer)
    pp->m_token_printer->print_tokens(pp, *tokens);
  else
    default_token_printer(pp, *tokens);

  // Freeing an obstack runs no destructors, so owned strings would leak without this call. It must
  // come before the pop, which releases the tokens' memory.
  tokens->~pp_token_list();
  pop_formatted_chunks(pp);
}

void pp_print_formatted(pretty_printer* pp, const char* format, ...) {
  // Saved before anything else can change errno, since "%m" reports this value.
  int saved_errno = errno;
  va_list ap;
  va_start(ap, format);
  format_arguments text{format, &ap, saved_errno, nullptr, nullptr};
  pp_format(pp, &text);
  pp_output_formatted_text(pp, nullptr);
  va_end(ap);
}

// n only selects the form. A message that shows the number must also be given it among the
// variable arguments, for example as n, "%lu file", "%lu files", n.
void pp_print_plural(pretty_printer* pp, unsigned long n, const char* singular, const char* plural,
                     ...) {
  int saved_errno = errno;
  va_list ap;
  va_start(ap, plural);
  format_arguments text{ngettext(singular, plural, n), &ap, saved_errno, nullptr, nullptr};
  pp_format(pp, &text);
  pp_output_formatted_text(pp, nullptr);
  va_end(ap);
}

// Phase 2 already turns prefixing and wrapping off for itself; setting them here extends that to
// phase 3, where the text is output.
void pp_format_verbatim(pretty_printer* pp, format_arguments* arguments) {
  diagnostic_prefixing_rule old_rule = pp->prefix_rule;
  int32_t old_wrap_width = pp->wrap_width;
  pp->prefix_rule = prefix_never;
  pp_set_wrap_width(pp, 0);
  pp_format(pp, arguments);
  pp_output_formatted_text(pp, nullptr);
  pp->prefix_rule = old_rule;
  pp_set_wrap_width(pp, old_wrap_width);
}

void pp_print_verbatim(pretty_printer* pp, const char* format, ...) {
  int saved_errno = errno;
  va_list ap;
  va_start(ap, format);
  format_arguments text{format, &ap, saved_errno, nullptr, nullptr};
  pp_format_verbatim(pp, &text);
  va_end(ap);
}

// ---- Markup context and elements ----

void markup_context::push_pending_text() {
  ::push_pending_text(&m_buf->m_chunk_obstack, m_formatted_token_list);
}

void markup_context::begin_quote() {
  push_pending_text();
  // Quotes do not nest. The flag starts out true for "%qe", so an element that opens its own
  // quotes must be used with plain "%e".
  PP_CHECK(!*m_quoted);
  PP_CHECK(m_formatted_token_list);
  m_formatted_token_list->push_back_new<pp_token_begin_quote>();
  *m_quoted = true;
}

// Does nothing but push pending text when no quote is open. For "%qe" it closes the directive's
// own quote, and phase 2 then adds no second one.
void markup_context::end_quote() {
  push_pending_text();
  if (!*m_quoted)
    return;
  PP_CHECK(m_formatted_token_list);
  m_formatted_token_list->push_back_new<pp_token_end_quote>();
  *m_quoted = false;
}

void markup_context::push_begin_highlight_color(const char* color_name) {
  // Done even when highlighting is off. The text is then merely split in two, and phase 3 merges
  // it again.
  push_pending_text();
  if (!m_printer->show_highlight_colors)
    return;
  m_formatted_token_list->push_back_new<pp_token_begin_color>(color_name, false);
}

void markup_context::push_end_highlight_color() {
  push_pending_text();
  if (!m_printer->show_highlight_colors)
    return;
  m_formatted_token_list->push_back_new<pp_token_end_color>();
}

void markup_context::add_event_id(int32_t id) {
  push_pending_text();
  PP_CHECK(id != -1);
  m_formatted_token_list->push_back_new<pp_token_event_id>(id);
}

void markup_context::push_begin_url(const char* address) {
  push_pending_text();
  // The address is copied, so the caller's string may go away after this call, unlike the colour
  // name above.
  m_formatted_token_list->push_back_new<pp_token_begin_url>(strdup_or_exit(address), true);
}

void markup_context::push_end_url() {
  push_pending_text();
  m_formatted_token_list->push_back_new<pp_token_end_url>();
}

// The separator is appended outside the quotes, and begin_quote turns it into a token before
// opening the next quote. An empty vector prints nothing.
void quoted_string_list_element::add_to_phase_2(markup_context& ctx) {
  unsigned n = vec_safe_length(m_strings);
  for (unsigned i = 0; i < n; ++i) {
    if (i > 0)
      pp_append_string(ctx.m_printer, ", ");
    ctx.begin_quote();
    pp_append_string(ctx.m_printer, (*m_strings)[i]);
    ctx.end_quote();
  }
}
