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
#include "libpp/reader.h"
#include "libpp/symtab.h"
#include "libpp/ucn.h"

using cppchar_signed_t = int64_t;

// The core. `out` may be null (only the escapes' diagnostics are wanted). Location
// readers (one per token) and the range list are given together or not at all.
bool cpp_interpret_string_1(cpp_processor* reader, const cpp_string* from, size_t count,
                            cpp_string* out, cpp_token_kind kind,
                            literal_location_reader* location_readers, escape_range_list* ranges);

// The core without range recording; *out is a new allocation the caller frees.
bool interpret_string_translated(cpp_processor* reader, const cpp_string* from, size_t count,
                                 cpp_string* out, cpp_token_kind kind);

// The same with no conversion to the execution character set (file names of line
// directives, pragma strings).
bool interpret_string(cpp_processor* reader, const cpp_string* from, size_t count, cpp_string* out,
                      cpp_token_kind kind);

// Fills `ranges` with the source range of each byte of the interpreted tokens; null on
// success, else the reason. Reports nothing.
const char* literal_byte_ranges(cpp_processor* reader, const cpp_string* from,
                                literal_location_reader* location_readers, size_t count,
                                escape_range_list* ranges, cpp_token_kind kind);

// The value of a character constant of a character kind, by the reader's int precision,
// signedness options and multi-character warning switch.
cppchar_t interpret_charconst(cpp_processor* reader, const cpp_string* token, cpp_token_kind kind,
                              unsigned* chars_seen, int* unsignedp);

// Characters of the literal plus one for the terminator; 0 when it cannot be interpreted.
size_t count_literal_chars(cpp_processor* reader, const cpp_string* token, cpp_token_kind kind);

// The node of an identifier whose (lexer-validated) spelling holds universal character
// names, after converting them to UTF-8, in the reader's ident_table.
cpp_ident_node* interpret_identifier_ucns(cpp_processor* reader, const uint8_t* spelling,
                                          size_t length);

// Decodes and checks one UTF-8 character of an identifier at *cursor. `identifier_pos` is
// 0 (no check), 1 (first character) or 2 (later). False when the character does not
// belong to the identifier (the cursor then stays).
bool check_identifier_char(cpp_processor* reader, const uint8_t** cursor, const uint8_t* limit,
                           int identifier_pos, normalize_state* state, cppchar_t* code_point);

bool is_valid_identifier(cpp_processor* reader, const char* text);
