// Numbers in expressions: the classification of a NUMBER token's spelling and the value of
// an integer as the double-word number of #if arithmetic; the user-defined literal kinds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libpp/reader.h"

// The number of #if arithmetic, kept trimmed to the reader's int_precision bits.
struct cpp_number_value {
  uint64_t high;
  uint64_t low;
  bool is_unsigned;
  bool overflow;
};

// The classification word of a numeric literal; 0 alone means invalid.
using number_class = uint32_t;
inline constexpr number_class NUMF_INVALID = 0;
inline constexpr number_class NUMF_INTEGER = 1;
inline constexpr number_class NUMF_FLOATING = 2;
inline constexpr number_class NUMF_CATEGORY = 0xF;
inline constexpr number_class NUMF_SMALL = 0x10;
inline constexpr number_class NUMF_MEDIUM = 0x20;
inline constexpr number_class NUMF_LARGE = 0x40;
inline constexpr number_class NUMF_WIDTH = 0xF0;
inline constexpr number_class NUMF_DECIMAL = 0x100;
inline constexpr number_class NUMF_HEX = 0x200;
inline constexpr number_class NUMF_OCTAL = 0x400;
inline constexpr number_class NUMF_BINARY = 0x800;
inline constexpr number_class NUMF_RADIX = 0xF00;
inline constexpr number_class NUMF_UNSIGNED = 0x1000;
inline constexpr number_class NUMF_IMAGINARY = 0x2000;
inline constexpr number_class NUMF_DECFLOAT = 0x4000;
inline constexpr number_class NUMF_NO_SUFFIX = 0x8000;
inline constexpr number_class NUMF_MD_W = 0x10000;
inline constexpr number_class NUMF_MD_Q = 0x20000;
inline constexpr number_class NUMF_FRACT = 0x100000;
inline constexpr number_class NUMF_ACCUM = 0x200000;
inline constexpr number_class NUMF_FLOATN = 0x400000;
inline constexpr number_class NUMF_FLOATNX = 0x800000;
inline constexpr number_class NUMF_USERDEF = 0x1000000;
inline constexpr number_class NUMF_SIZE_T = 0x2000000;
inline constexpr number_class NUMF_BFLOAT16 = 0x4000000;
inline constexpr number_class NUMF_BITINT = 0x8000000;
inline constexpr int NUMF_N_SHIFT = 24; // the N of fN and fNx

// Classifies a NUMBER token, reporting ill-formed spellings at `location`. For a
// user-defined literal *suffix receives where the suffix starts in the token's text.
number_class cpp_number_classify(cpp_processor* reader, const cpp_lexeme* token,
                                 const uint8_t** suffix, location_t location);
// The value of an integer classified with `flags` (radix, NUMF_UNSIGNED, NUMF_USERDEF).
cpp_number_value cpp_number_to_value(cpp_processor* reader, const cpp_lexeme* token,
                                     number_class flags);
number_class cpp_float_suffix_flags(cpp_processor* reader, const uint8_t* text, size_t length);
number_class cpp_int_suffix_flags(cpp_processor* reader, const uint8_t* text, size_t length);

uint8_t cpp_char_kind_to_userdef(uint8_t kind);
uint8_t cpp_string_kind_to_userdef(uint8_t kind);
uint8_t cpp_userdef_char_kind_base(uint8_t kind);
uint8_t cpp_userdef_string_kind_base(uint8_t kind);
bool cpp_is_userdef_char_kind(uint8_t kind);
bool cpp_is_userdef_string_kind(uint8_t kind);
// Where the suffix of a user-defined character or string literal begins in its text.
const uint8_t* cpp_userdef_suffix_of(const cpp_lexeme* token);

// ---- Double-word arithmetic (P is the precision in bits, 1 to 128) ----

// The evaluator's own codes for a "+" or "-" that stands where an operand is expected; the
// other operators are their token kinds.
inline constexpr int op_unary_plus = 27;
inline constexpr int op_unary_minus = 28;

cpp_number_value cpp_number_negate(cpp_number_value value, unsigned precision);
cpp_number_value cpp_number_shift_right(cpp_number_value value, unsigned precision, uint64_t count);
// "+", "-", "<<", ">>" and "," at the reader's int_precision.
cpp_number_value cpp_number_binary(cpp_processor* reader, cpp_number_value left,
                                   cpp_number_value right, int op);
// The value filled out to 128 bits by its sign.
cpp_number_value cpp_number_sign_extend(cpp_number_value value, unsigned precision);
// Any operator of a reduction but "&&", "||", "?:" and "(": the unary ones take `right`.
// *by_zero is set when "/" or "%" has a zero divisor.
cpp_number_value cpp_number_operate(cpp_processor* reader, cpp_number_value left,
                                    cpp_number_value right, int op, bool* by_zero);

// ---- The evaluator ----

// One entry of the operator stack. The token is a copy, so that it outlives the macro
// context it came from.
struct expr_stack_entry {
  cpp_lexeme token;
  cpp_number_value value; // the operand after this operator
  location_t location;
  uint32_t op;
};

// Reads the rest of the directive line as a constant expression. For #if and #elif
// (`opening` null) answers 1 when it is nonzero, 0 when it is zero or broken; for an #embed
// parameter (directive_kind 3) evaluation ends at the ")" matching `opening` and answers the
// operand's value.
uint64_t cpp_eval_expression(cpp_processor* reader, const char* directive_name,
                             const cpp_lexeme* opening);

// ---- Assertions ----

// After a "#" in #if: reads a predicate and an optional answer, stores 1 in *value when
// that was asserted; answers true after an error.
bool cpp_test_assertion(cpp_processor* reader, int* value);
// "PRED" or "PRED=ANSWER", as #assert PRED(ANSWER) and #unassert.
void cpp_assert(cpp_processor* reader, const char* text);
void cpp_unassert(cpp_processor* reader, const char* text);
