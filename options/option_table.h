// The option table: the generated, read-only catalogue of every command-line option, the
// enumerated-argument lists, the record of option variables, and the read-only queries on
// option state. The rows themselves are generated from options/defs/ (see
// gen_option_table.py); this header gives their shape and the operations over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "options/option_codes.h"

// Class flags: one bit per language (bit 0 "Ada" ... bit 15 "Rust"), then the classes and
// the argument attributes.
inline constexpr uint32_t class_language_mask = 0xffff;
inline constexpr uint32_t class_params = 0x10000;
inline constexpr uint32_t class_warning = 0x20000;
inline constexpr uint32_t class_optimization = 0x40000;
inline constexpr uint32_t class_driver = 0x80000;
inline constexpr uint32_t class_target = 0x100000;
inline constexpr uint32_t class_common = 0x200000;
inline constexpr uint32_t class_joined = 0x400000;
inline constexpr uint32_t class_separate = 0x800000;
inline constexpr uint32_t class_undocumented = 0x1000000;
inline constexpr uint32_t class_no_record = 0x2000000;

// Property bits of a row.
inline constexpr uint16_t prop_disabled = 1u << 0;
inline constexpr uint16_t prop_separate_count_shift = 1; // two bits: arguments minus one
inline constexpr uint16_t prop_separate_count_mask = 3u << 1;
inline constexpr uint16_t prop_separate_alias = 1u << 3;
inline constexpr uint16_t prop_negative_alias = 1u << 4;
inline constexpr uint16_t prop_no_driver_argument = 1u << 5;
inline constexpr uint16_t prop_reject_driver = 1u << 6;
inline constexpr uint16_t prop_reject_negative = 1u << 7;
inline constexpr uint16_t prop_missing_argument_ok = 1u << 8;
inline constexpr uint16_t prop_unsigned_integer = 1u << 9;
inline constexpr uint16_t prop_wide_integer = 1u << 10;
inline constexpr uint16_t prop_lower_case = 1u << 11;
inline constexpr uint16_t prop_byte_size = 1u << 12;

// How handling sets a row's variable.
enum option_variable_kind : uint32_t {
  option_kind_integer = 0,
  option_kind_equal = 1,
  option_kind_bit_clear = 2,
  option_kind_bit_set = 3,
  option_kind_size = 4,
  option_kind_string = 5,
  option_kind_enumeration = 6,
  option_kind_deferred = 7,
};

inline constexpr uint16_t option_no_variable = 0xffff;

// One row of the option table.
struct option_descriptor {
  const char* option_text;              // with its leading '-'
  const char* help;                     // null for 305 rows
  const char* missing_argument_message; // null: the generic message
  const char* warning_message;          // given each time the option is used
  const char* alias_argument;           // passed to the alias target (positive form)
  const char* negative_alias_argument;  // passed to the alias target (negative form)
  uint16_t alias_target;                // option_count when the row is no alias
  uint16_t back_chain;                  // option_count when there is none
  uint8_t text_length;                  // length of option_text without the '-'
  int32_t negative_index;               // own index, next ring member, or -1
  uint32_t class_flags;
  uint16_t properties;
  uint16_t variable_offset; // option_no_variable when none
  uint16_t enum_index;
  uint32_t variable_kind; // an option_variable_kind
  int64_t variable_value;
  int32_t range_min; // both -1: no range
  int32_t range_max;
};

// One value of an enumerated argument. A list ends with a null option_text.
struct option_enum_value {
  const char* option_text;
  int32_t value;
  uint32_t flags; // option_enum_canonical, option_enum_driver_only, group << 2
};
inline constexpr uint32_t option_enum_canonical = 1;
inline constexpr uint32_t option_enum_driver_only = 2;

struct option_enum {
  const char* help;                  // heading for help output, or null
  const char* unknown_value_message; // with one %qs, or null
  const option_enum_value* values;
  int variable_size; // 4, or 1
  void (*setter)(void* var, int value);
  int (*getter)(const void* var);
};

// One use of a deferred option, appended in command-line order.
struct deferred_option {
  size_t option_index;
  const char* argument;
  int value;
};

// A snapshot of an option's state.
struct option_state {
  const void* data;
  size_t size;
  char computed_flag; // the data of a computed on/off state
};

extern const option_descriptor option_table[];
extern const size_t option_count;
extern const option_enum option_enum_table[];

// Language names in bit order.
extern const char* const option_language_names[16];

// The address of the option's variable in the record, or null when it has none.
void* option_variable_address(size_t index, option_values* values);
const void* option_variable_address(size_t index, const option_values* values);

// 1, 0 or -1 as the option's variable says it is on, off, or cannot tell.
int option_enabled(size_t index, unsigned language_mask, const option_values* values);

// Fills out with the option's state; false when it has no variable or is deferred.
bool get_option_state(const option_values* values, size_t index, option_state* out);

// The position of the first allowed entry whose text equals text (length 0: the whole of
// text; else exactly its first length characters), storing its value; -1 when none.
int enum_arg_to_value(const option_enum_value* values, const char* text, size_t length,
                      int* out_value, unsigned language_mask);
int enum_arg_to_value(const option_enum_value* values, const char* text, int* out_value,
                      unsigned language_mask);

// True with the canonical text of value; otherwise false with the first allowed text of the
// value, or null.
bool enum_value_to_arg(const option_enum_value* values, const char** out_text, int value,
                       unsigned language_mask);

// Looks the whole text up in the list of an enumeration option (a consistency check fails
// for any other kind).
bool opt_enum_arg_to_value(size_t index, const char* text, int* out_value, unsigned language_mask);

// Consults a language mask and a values record on behalf of warning control and help.
class option_state_provider {
public:
  option_state_provider(unsigned language_mask, const option_values* values,
                        const void* extra = nullptr)
      : language_mask_(language_mask), values_(values), extra_(extra) {}
  virtual ~option_state_provider() {}
  virtual int option_enabled_state(size_t index) const {
    return option_enabled(index, language_mask_, values_);
  }
  // The warning option's name; a new heap text or null. Filled in by warning control.
  virtual char* warning_option_name(size_t index) const;
  // The option's documentation URL; a new heap text or null. Filled in by the URL layer.
  virtual char* option_documentation_url(size_t index) const;

protected:
  unsigned language_mask_;
  const option_values* values_;
  const void* extra_;
};

// One readable line per row, for tests and for looking at the table:
//   INDEX TEXT class=... [arg=...] [props=...] [kind=... var@OFFSET] [value=...]
//   [enum=N] [range=MIN..MAX] [alias=TARGET] [neg=...] [chain=TEXT]
std::string dump_option_row(size_t index);
void dump_option_table(FILE* out);
