// Escape sequences and universal character names, and the Unicode knowledge behind them:
// the character-name tree that answers \N{...} (exactly, or loosely for a did-you-mean
// note) and the identifier character classes that say where an extended character may
// appear in an identifier. String and character-constant interpretation calls
// convert_escape_sequence for each backslash; the lexer calls _cpp_valid_ucn for universal
// character names inside identifiers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libpp/charset.h"
#include "libpp/line-map/line_map.h"
#include "libpp/reader.h"

// ---------------------------------------------------------------------------------------
// Named characters and identifier classes

// No character name (nor alias) is longer than this; a canonical-name buffer holds this
// many characters and a terminating NUL.
inline constexpr size_t uname_max_length = 88;

// Where the loose lookup writes the canonical spelling of the name it found.
struct canonical_name_out {
  char* cursor; // next byte to write
  char* limit;  // one past the last byte of the caller's buffer
  char last;    // last character written (a space at the start)
};

// The root of the name tree.
const uint8_t* uname2c_root();

// Code point of a name, or -1. Without `out` the comparison is exact; with it the key must
// already be reduced (see _cpp_uname2c_uax44_lm2) and the canonical name is written.
int32_t lookup_unicode_name(const char* name, size_t length, const uint8_t* node,
                            canonical_name_out* out);

// Loose (UAX #44 LM2) lookup of a name as the user wrote it; on success writes the
// canonical name, NUL-terminated, into `canonical` (uname_max_length + 1 bytes).
int32_t _cpp_uname2c_uax44_lm2(const char* name, size_t length, char* canonical);

enum norm_level : int32_t {
  normalized_KC = 0,
  normalized_C = 1,
  normalized_identifier_C = 2,
  normalized_none = 3,
};

// Tracked across the characters of one identifier; starts zeroed.
struct normalize_state {
  uint32_t last_starter = 0;
  uint8_t last_class = 0;
  norm_level level = normalized_KC; // only ever increases
};

// 0: not allowed in identifiers; 1: allowed; 2: allowed but not as the first character.
// Updates the normalization state of an allowed character.
int check_ucn_in_identifier(cpp_processor* reader, cppchar_t c, normalize_state* state);

// 3 for XID_Start (which implies XID_Continue), 2 for XID_Continue only, 0 otherwise.
int xid_property(cppchar_t c);

// ---------------------------------------------------------------------------------------
// Source ranges of interpreted literals

// Yields the location of each successive character of one token.
struct literal_location_reader {
  location_t next_loc = UNKNOWN_LOCATION;
  int32_t step = 1;
  source_extent get_next();
};

// The source range of each byte of an interpreted literal. Owns its array.
struct escape_range_list {
  source_extent* ranges = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  escape_range_list() = default;
  ~escape_range_list();
  escape_range_list(const escape_range_list&) = delete;
  escape_range_list& operator=(const escape_range_list&) = delete;

  void add_range(source_extent range);
  // Adds `n` ranges taken one by one from the location reader.
  void add_n_chars(int32_t n, literal_location_reader* reader);
};

// The pair (start, finish) of one escape; its finish moves character by character.
using cpp_char_range = source_extent;

// Moves the range's finish to the next character when a location reader is in use.
void extend_char_range(cpp_char_range* range, literal_location_reader* location_reader);

// ---------------------------------------------------------------------------------------
// Escapes

// Interprets the escape after the backslash at `from` (within [from, limit)), appends its
// value to `out` (when given) through `converter`, records the source range of each byte
// appended (when both `location_reader` and `ranges` are given) and answers the cursor
// after the escape.
const uint8_t* convert_escape_sequence(cpp_processor* reader, const uint8_t* from,
                                       const uint8_t* limit, conversion_buffer* out,
                                       const cset_converter& converter,
                                       literal_location_reader* location_reader,
                                       escape_range_list* ranges, bool unevaluated);
const uint8_t* convert_oct(cpp_processor* reader, const uint8_t* from, const uint8_t* limit,
                           conversion_buffer* out, const cset_converter& converter,
                           literal_location_reader* location_reader, escape_range_list* ranges,
                           cpp_char_range char_range);
const uint8_t* convert_hex(cpp_processor* reader, const uint8_t* from, const uint8_t* limit,
                           conversion_buffer* out, const cset_converter& converter,
                           literal_location_reader* location_reader, escape_range_list* ranges,
                           cpp_char_range char_range);
const uint8_t* convert_ucn(cpp_processor* reader, const uint8_t* from, const uint8_t* limit,
                           conversion_buffer* out, const cset_converter& converter,
                           literal_location_reader* location_reader, escape_range_list* ranges,
                           cpp_char_range char_range);

// Reads and checks one universal character name; *cursor is just after the u, U or N.
// `identifier_pos` is 0 outside identifiers, 1 for an identifier's first character, 2 for
// later ones. Answers false only inside identifiers: the backslash is then a token of its
// own and *code_point is 0. Otherwise true with the code point (1 after most errors) and
// *cursor after the name.
bool _cpp_valid_ucn(cpp_processor* reader, const uint8_t** cursor, const uint8_t* limit,
                    int identifier_pos, normalize_state* nst, cppchar_t* code_point,
                    cpp_char_range* char_range, literal_location_reader* location_reader);

// Appends one code unit of the converter's width in the target's byte order.
void append_code_unit(cpp_processor* reader, uint64_t value, conversion_buffer* out,
                      const cset_converter& converter);
