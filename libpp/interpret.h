// Interpretation of literal tokens as the lexer spelled them (prefix, quotes, escapes, raw
// delimiters): adjacent string tokens become the bytes of the target string in the
// execution character set of their kind, a character constant becomes its value, and an
// identifier spelled with universal character names becomes its UTF-8 node. A second mode
// records the source range of every byte of an interpreted string, for diagnostics that
// point inside string literals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libpp/charset.h"
#include "libpp/identifier_table.h"
#include "libpp/reader.h"
#include "libpp/ucn.h"

// Target properties of character constants that the reader's option record does not
// carry: the int precision and the signedness options.
struct charconst_target {
  int64_t int_precision = 32;
  bool unsigned_char = false;
  bool unsigned_wchar = false;
  bool unsigned_utf8char = true;
  bool warn_multichar = true; // "multi-character character constant"
};

using cppchar_signed_t = int64_t;

// The core. `out` may be null (only the escapes' diagnostics are wanted). Location
// readers (one per token) and the range list are given together or not at all.
bool cpp_interpret_string_1(cpp_reader* reader, const cpp_string* from, size_t count,
                            cpp_string* out, cpp_token_kind kind,
                            literal_location_reader* location_readers, escape_range_list* ranges);

// The core without range recording; *out is a new allocation the caller frees.
bool interpret_string_translated(cpp_reader* reader, const cpp_string* from, size_t count,
                                 cpp_string* out, cpp_token_kind kind);

// The same with no conversion to the execution character set (file names of line
// directives, pragma strings).
bool interpret_string(cpp_reader* reader, const cpp_string* from, size_t count, cpp_string* out,
                      cpp_token_kind kind);

// Fills `ranges` with the source range of each byte of the interpreted tokens; null on
// success, else the reason. Reports nothing.
const char* literal_byte_ranges(cpp_reader* reader, const cpp_string* from,
                                literal_location_reader* location_readers, size_t count,
                                escape_range_list* ranges, cpp_token_kind kind);

// The value of a character constant of a character kind.
cppchar_t interpret_charconst(cpp_reader* reader, const cpp_string* token, cpp_token_kind kind,
                              unsigned* chars_seen, int* unsignedp,
                              const charconst_target& target = charconst_target());

// Characters of the literal plus one for the terminator; 0 when it cannot be interpreted.
size_t count_literal_chars(cpp_reader* reader, const cpp_string* token, cpp_token_kind kind);

// The node of an identifier whose (lexer-validated) spelling holds universal character
// names, after converting them to UTF-8.
identifier_node* interpret_identifier_ucns(cpp_reader* reader, identifier_table* table,
                                           const uint8_t* spelling, size_t length);

// Decodes and checks one UTF-8 character of an identifier at *cursor. `identifier_pos` is
// 0 (no check), 1 (first character) or 2 (later). False when the character does not
// belong to the identifier (the cursor then stays).
bool check_identifier_char(cpp_reader* reader, const uint8_t** cursor, const uint8_t* limit,
                           int identifier_pos, normalize_state* state, cppchar_t* code_point);

bool is_valid_identifier(cpp_reader* reader, const char* text);
