// Option decoding: turns an argument vector into decoded_option records against the option
// table. Decoding never reports; it records error bits that handling turns into messages
// (decode_errors.h), and gives every record a canonical spelling for child programs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/containers/vec.h"
#include "libutil/obstack.h"
#include "options/option_table.h"

// Decode error bits.
inline constexpr int error_disabled = 0x1;
inline constexpr int error_missing_argument = 0x2;
inline constexpr int error_wrong_language = 0x4;
inline constexpr int error_unsigned_argument = 0x8;
inline constexpr int error_range = 0x10;
inline constexpr int error_enum_argument = 0x20;
inline constexpr int error_negative = 0x40;
inline constexpr int error_enum_set_argument = 0x80;

struct decoded_option {
  size_t option_index; // a row, or one of the special indices
  const char* warning_message;
  const char* argument;
  const char* original_text;
  const char* canonical[4];
  size_t canonical_count;
  int64_t value;
  int64_t mask;
  int error_bits;
};

// One way of writing an option under another prefix ("-Wno-" for "-W", "--machine" plus a
// following element for "-m", ...).
struct option_prefix_row {
  const char* first;
  const char* second; // null, or the start of the next element ("" for any)
  const char* replacement;
  bool needs_more;
  bool negated;
};
extern const option_prefix_row option_prefix_map[18];

// The arena of every text decoding builds; lives as long as the options are in use.
extern obstack option_obstack;
void option_obstack_init();

// The texts up to the first null, concatenated into option_obstack.
char* options_concat(const char* text, ...);

// The row for an option text given without its leading '-', or option_unknown.
size_t lookup_option_by_text(const char* text, unsigned language_mask);

// Decodes the option at elements[0] (the vector goes on to a null); returns the number of
// elements used, at least 1.
size_t decode_cmdline_option(const char* const* elements, unsigned language_mask,
                             decoded_option* out);

// Decodes a whole vector into a new array (the caller frees it with free()); prunes options
// that later ones cancel. A "--param" element followed by another has that element replaced
// in the vector by the joined form.
void decode_command_line(size_t count, const char** vector, unsigned language_mask,
                         decoded_option** out_array, size_t* out_count);

// A record for an option an option handler or a language hook adds itself.
void make_decoded_option(size_t index, const char* argument, int64_t value, unsigned language_mask,
                         decoded_option* out);
void make_input_file_option(const char* name, decoded_option* out);

// Whether a row may be used under the language mask.
bool option_valid_for_mask(size_t index, unsigned language_mask);

// Parses an integer argument; *error gets 0 or an errno value (errno itself when error is
// null). With byte_size a unit such as "KiB" or "MB" may follow; an overflowing product is
// all ones.
int64_t integral_argument(const char* text, int* error, bool byte_size);

// The first prefix-map row whose first prefix (no longer than length) begins text: returns
// that prefix and gives its replacement; null when none.
const char* remap_option_prefix(const char* text, size_t length, const char** replacement);

// Adds to the list (as new heap texts the list owns) the spellings under which the option
// can be written, without their leading '-'.
void add_misspelling_candidates(auto_vec<char*>* list, const option_descriptor* descriptor,
                                const char* text);
