// Tokens back into text: spellings for stringizing, pasting, messages and macro text; the
// preprocessed-output writer; kind names; and paste avoidance, which tells the output
// writer where a space keeps two adjacent tokens from lexing as one when read again.
// Identifiers with extended characters are written with universal character names, so
// the output stays in the basic character set.
#include <cstdlib>
#include <cstring>

#include "libpp/lex.h"
#include "libpp/symtab.h"
#include "libutil/char_class.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

// Turns tokens back into bytes along two paths: spell_token fills a caller's buffer, while
// write_token goes straight to a stream. A caller of spell_token first sizes the buffer with
// token_spelling_bound and adds the closing NUL itself, as token_as_text and line_to_string do.
// Both paths take operator text from one helper and, except when spell_token spells for a string,
// turn each non-ASCII character of a name into a ten-byte escape through utf8_to_ucn.
// needs_space_between judges two tokens by their kinds and first characters, without lexing them
// again.
const char* operator_spelling(const cpp_lexeme* token) {
  // The digraph table is indexed from HASH, so the kinds with a digraph spelling must stay
  // consecutive from there, in the table's order.
  if (token->flags & DIGRAPH_SPELLING)
    return digraph_spellings[token->kind - kind_byte(tk::HASH)];
  if (token->flags & OPERATOR_NAME)
    return reinterpret_cast<const char*>(token->value.identifier.node->entry.spelling);
  return token_spelling_table[token->kind].spelling;
}

uint8_t* copy_out(uint8_t* buffer, const void* bytes, size_t n) {
  if (n != 0)
    std::memcpy(buffer, bytes, n);
  return buffer + n;
}

void report_unspellable(cpp_processor* reader, const cpp_lexeme* token) {
  cpp_report(reader, level_internal, "unspellable token %s",
             token_spelling_table[token->kind].spelling);
}

} // namespace

// The bound leaves out a closing NUL; callers that want one add a byte.
size_t token_spelling_bound(const cpp_lexeme* token) {
  switch (category_of(token->kind)) {
  case category_identifier:
    // A non-ASCII character takes at least two bytes here and ten when written, so ten per byte is
    // ample: a letter plus a two-byte character has length 3 and bound 30, and 11 bytes are
    // written.
    return size_t{token->value.identifier.node->entry.length} * 10;
  case category_literal:
    return token->value.text.length;
  default:
    // Named operators such as "and_eq" and "bitand" need all six bytes; a longer operator spelling
    // would overrun buffers sized by this.
    return 6;
  }
}

// Writes exactly ten bytes, with no NUL, and returns how many input bytes it used. For E2 82 AC, n
// is 3 and the value grows from 2 to 0x82 to 0x20AC, giving \U000020ac.
int utf8_to_ucn(uint8_t* buffer, const uint8_t* sequence) {
  static const char hex[] = "0123456789abcdef";
  uint8_t first = sequence[0];
  int n = 0;
  while (n < 8 && (first & (0x80 >> n)))
    ++n;
  // The count of leading one bits is the sequence length: 0 means ASCII and 1 a continuation byte,
  // neither of which can start a sequence.
  if (n < 2 || n > 6)
    internal_check_failed(__FILE__, __LINE__, "utf8_to_ucn");
  // The first byte keeps its low 7 - n bits.
  uint32_t value = first & (0x7Fu >> n);
  for (int i = 1; i < n; ++i) {
    uint8_t c = sequence[i];
    if ((c & 0xC0) != 0x80)
      internal_check_failed(__FILE__, __LINE__, "utf8_to_ucn");
    value = (value << 6) | (c & 0x3F);
  }
  buffer[0] = '\\';
  buffer[1] = 'U';
  for (int i = 0; i < 8; ++i)
    buffer[2 + i] = static_cast<uint8_t>(hex[(value >> (28 - 4 * i)) & 0xF]);
  return n;
}

// The index moves by the input sequence's length but the buffer by ten, so the result can be
// longer than the name; the returned end is the one record of its length.
uint8_t* spell_identifier_ucns(uint8_t* buffer, const cpp_ident_node* node) {
  const uint8_t* name = node->entry.spelling;
  for (uint32_t i = 0; i < node->entry.length;) {
    if (name[i] < 0x80) {
      *buffer++ = name[i++];
    } else {
      i += static_cast<uint32_t>(utf8_to_ucn(buffer, name + i));
      buffer += 10;
    }
  }
  return buffer;
}

// Returns the end of what was written and adds no NUL. A token without a spelling, such as the end
// of file, is reported and leaves the buffer untouched, so its text is empty.
uint8_t* spell_token(cpp_processor* reader, const cpp_lexeme* token, uint8_t* buffer,
                     bool for_string) {
  switch (category_of(token->kind)) {
  case category_operator: {
    const char* text = operator_spelling(token);
    return copy_out(buffer, text, std::strlen(text));
  }
  case category_identifier:
    if (for_string) {
      // Stringizing copies the token's separate spelling node byte for byte, with no conversion to
      // escapes.
      const cpp_ident_node* spelling = token->value.identifier.spelling;
      return copy_out(buffer, spelling->entry.spelling, spelling->entry.length);
    }
    return spell_identifier_ucns(buffer, token->value.identifier.node);
  case category_literal:
    return copy_out(buffer, token->value.text.text, token->value.text.length);
  case category_none:
    report_unspellable(reader, token);
    break;
  }
  return buffer;
}

// The text lies in the reader's unaligned pool, so the caller must not free it.
const uint8_t* token_as_text(cpp_processor* reader, const cpp_lexeme* token) {
  uint8_t* text = alloc_unaligned(reader, token_spelling_bound(token) + 1);
  uint8_t* end = spell_token(reader, token, text, false);
  *end = 0;
  return text;
}

// Works from kind and flags without a token, so a named operator is looked up by kind rather than
// through its node. Kinds that are not operators give their table name, such as "EOF".
const char* token_kind_name(uint8_t kind, uint16_t flags) {
  if (flags & DIGRAPH_SPELLING)
    return digraph_spellings[kind - kind_byte(tk::HASH)];
  if (flags & OPERATOR_NAME)
    return named_operator_spelling(kind);
  return token_spelling_table[kind].spelling;
}

namespace {

// Short spellings go byte by byte into the stream's buffer; longer ones in one write.
void write_bytes(const uint8_t* text, size_t length, FILE* stream) {
  if (length <= 16) {
    for (size_t i = 0; i < length; ++i)
      putc_unlocked(text[i], stream);
  } else {
    fwrite_unlocked(text, 1, length, stream);
  }
}

} // namespace

// The reader and its output stream belong to one thread: the stream is written without
// taking its lock for every token.
void write_token(const cpp_lexeme* token, FILE* stream) {
  switch (category_of(token->kind)) {
  case category_operator: {
    for (const char* text = operator_spelling(token); *text != '\0'; ++text)
      putc_unlocked(*text, stream);
    break;
  }
  case category_identifier: {
    const cpp_ident_node* node = token->value.identifier.node;
    uint32_t length = node->entry.length;
    // The internal module keywords end in a blank that is not part of what they spell.
    if (length != 0 && node->entry.spelling[length - 1] == ' ')
      --length;
    const uint8_t* name = node->entry.spelling;
    uint32_t ascii = 0;
    // A name that is all ASCII needs no conversion and goes out whole; the scan finds that out
    // before anything is written.
    while (ascii < length && name[ascii] < 0x80)
      ++ascii;
    if (ascii == length) {
      write_bytes(name, length, stream);
      break;
    }
    for (uint32_t i = 0; i < length;) {
      if (name[i] < 0x80) {
        putc_unlocked(name[i++], stream);
      } else {
        uint8_t ucn[10];
        i += static_cast<uint32_t>(utf8_to_ucn(ucn, name + i));
        fwrite_unlocked(ucn, 1, sizeof ucn, stream);
      }
    }
    break;
  }
  case category_literal:
    if (token->kind == kind_byte(tk::HEADER_NAME))
      putc_unlocked('"', stream);
    write_bytes(token->value.text.text, token->value.text.length, stream);
    if (token->kind == kind_byte(tk::HEADER_NAME))
      putc_unlocked('"', stream);
    break;
  // Padding and the like write nothing, and unlike in spell_token nothing is reported.
  case category_none:
    break;
  }
}

// Consumes expanded tokens up to the end-of-file token. Blanks come from WHITE_BEFORE alone, and
// the newline is written even if there were no tokens.
void write_rest_of_line(cpp_processor* reader, FILE* stream) {
  for (;;) {
    const cpp_lexeme* token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    if (token->flags & WHITE_BEFORE)
      std::fputc(' ', stream);
    write_token(token, stream);
  }
  std::fputc('\n', stream);
}

// Returns a heap block that the caller must free. With a null name the text starts at the first
// token, including a blank if whitespace preceded it.
char* line_to_string(cpp_processor* reader, const uint8_t* directive_name) {
  size_t name_length =
      directive_name ? std::strlen(reinterpret_cast<const char*>(directive_name)) : 0;
  // The '#', the blank and the NUL need three bytes beyond the name, so the snprintf below cannot
  // truncate.
  size_t capacity = name_length + 120;
  auto* text = static_cast<char*>(malloc_or_exit(capacity));
  size_t used = 0;
  if (directive_name != nullptr)
    used = static_cast<size_t>(
        std::snprintf(text, capacity, "#%s ", reinterpret_cast<const char*>(directive_name)));
  // The blank after the name stands for the whitespace before the first token.
  bool first = directive_name != nullptr;
  for (;;) {
    const cpp_lexeme* token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    // The two extra bytes are for a blank before the token and the NUL at the end.
    size_t need = used + token_spelling_bound(token) + 2;
    if (need > capacity) {
      // Doubling is not enough for a very long token: at capacity 120 with 100 used, a bound of 30
      // needs 132 and gets 240, while a bound of 200 needs 302 and gets 302.
      capacity = capacity * 2 >= need ? capacity * 2 : need;
      text = static_cast<char*>(realloc_or_exit(text, capacity));
    }
    bool first_token = first;
    first = false;
    if ((token->flags & WHITE_BEFORE) && !first_token)
      text[used++] = ' ';
    // Taken after the growth step, because realloc may have moved the block.
    auto* start = reinterpret_cast<uint8_t*>(text + used);
    used += static_cast<size_t>(spell_token(reader, token, start, false) - start);
  }
  text[used] = 0;
  return text;
}

bool needs_space_between(cpp_processor* reader, const cpp_lexeme* first, const cpp_lexeme* second) {
  // A named operator is made of letters, so it runs into its neighbours as a name would.
  auto effective = [](const cpp_lexeme* t) {
    return (t->flags & OPERATOR_NAME) ? kind_byte(tk::NAME) : t->kind;
  };
  const tk a = static_cast<tk>(effective(first));
  const tk b = static_cast<tk>(effective(second));
  // Stays -1 unless the second token is a punctuator, so the character tests below fail for other
  // tokens. A digraph counts as it is spelled: "%:" gives '%'.
  int c = -1;
  if (category_of(kind_byte(b)) == category_operator)
    c = static_cast<unsigned char>(operator_spelling(second)[0]);
  // Depends on the order of the kinds: moving one across LSHIFT changes whether a following '=' is
  // kept apart. Testing the first character also covers "==", since "+" and "==" would be read as
  // "+=" and "=".
  if (kind_byte(a) <= kind_byte(tk::LSHIFT) && c == '=')
    return true;
  // True for a prefixed literal such as L"x", whose first letter could be taken for a suffix of
  // the string before it.
  auto literal_starts_identifier = [&](const cpp_lexeme* t) {
    return t->value.text.length != 0 && is_identifier_start(t->value.text.text[0]);
  };
  // Punctuators of C++ alone that the table of the other languages does not keep apart:
  // ".*", and in C++26 "[:", ":]" and "^^".
  const cpp_option_set& o = reader->options;
  if (o.is_cxx) {
    if (a == tk::DOT && c == '*')
      return true;
    if (o.language >= CLK_GNUCXX26 && ((a == tk::OPEN_SQUARE && c == ':') ||
                                       (a == tk::COLON && c == ']') || (a == tk::XOR && c == '^')))
      return true;
  }
  switch (a) {
  case tk::GREATER:
  case tk::LESS_EQ:
    // Prevents ">>" and, after "<=", the C++ operator "<=>".
    return c == '>';
  case tk::LESS:
    // Besides "<<", this prevents the digraphs "<%" and "<:".
    return c == '<' || c == '%' || c == ':';
  case tk::PLUS:
    return c == '+';
  case tk::MINUS:
    return c == '-' || c == '>';
  case tk::DIV:
    return c == '/' || c == '*';
  case tk::AND:
    return c == '&';
  case tk::OR:
    return c == '|';
  case tk::MOD:
  case tk::COLON:
    // Prevents "::" and the digraphs "%:", "%>" and ":>".
    return c == ':' || c == '>';
  case tk::HASH:
    return c == '#' || c == '%';
  case tk::DEREF:
    return c == '*';
  case tk::DOT:
    // A dot directly before a number would become part of it: "." and "5" would read as ".5".
    return c == '.' || c == '%' || b == tk::NUMBER;
  case tk::NAME:
  case tk::PRAGMA: {
    // A name touching a quote can turn into an encoding prefix, as L does before "x".
    if (b == tk::NAME || b == tk::CHAR || b == tk::STRING)
      return true;
    if (b != tk::NUMBER)
      return false;
    for (uint32_t i = 0; i < second->value.text.length; ++i) {
      uint8_t ch = second->value.text.text[i];
      if (!is_identifier_char(ch) && !(ch == '$' && reader->options.dollar_identifiers))
        return false;
    }
    return true;
  }
  case tk::NUMBER:
    // A preprocessing number takes in letters, dots and a sign after an exponent, so "1e" and "+"
    // would merge; a quote can act as a digit separator.
    return b == tk::NUMBER || b == tk::CHAR || b == tk::NAME || c == '+' || c == '-' || c == '.';
  case tk::OTHER: {
    const uint8_t* text = first->value.text.text;
    // A lone backslash followed by a name such as u00e9 would form a universal character name.
    if (first->value.text.length != 0 && text[0] == '\\')
      return b == tk::NAME;
    if (reader->options.objc_mode && first->value.text.length != 0 && text[0] == '@')
      return b == tk::NAME || b == tk::STRING;
    return false;
  }
  case tk::STRING:
  case tk::WSTRING:
  case tk::STRING16:
  case tk::STRING32:
  case tk::UTF8STRING:
    // Where literals can have suffixes, a name right after the closing quote would be read as one.
    if (!reader->options.literal_suffixes)
      return false;
    return b == tk::NAME ||
           (category_of(kind_byte(b)) == category_literal && literal_starts_identifier(second));
  default:
    return false;
  }
}

// Compares with the identifier's stored bytes, not its escaped form. The lengths are compared
// first, so memcmp stays within both texts.
bool token_is_name(const cpp_lexeme* token, const char* text) {
  if (token->kind != kind_byte(tk::NAME))
    return false;
  const cpp_ident_node* node = token->value.identifier.node;
  size_t n = std::strlen(text);
  return node->entry.length == n && std::memcmp(node->entry.spelling, text, n) == 0;
}
