// Options whose arguments have a structure of their own: the debug format and level of the
// -g family, sanitizer name lists, register-clearing modes, the colon lists of -falign-*,
// the size,start pair of -fpatchable-function-entry=, and -femit-struct-debug-detailed=.
// Each works on an option_values record and reports through the diagnostics entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/containers/vec.h"
#include "options/decode_errors.h"
#include "options/option_table.h"

// Debug format bits of debug_format_set.
inline constexpr uint32_t debug_format_none = 0;
inline constexpr uint32_t debug_format_dwarf = 2;
inline constexpr uint32_t debug_format_vms = 4;
inline constexpr uint32_t debug_format_ctf = 8;
inline constexpr uint32_t debug_format_btf = 16;
inline constexpr uint32_t debug_format_codeview = 32;

// Names of the formats by bit number.
extern const char* const debug_type_names[6];

// One row of the sanitizer table.
struct sanitizer_option {
  const char* name;
  uint64_t flag;
  size_t len;
  bool can_recover;
  bool can_trap;
};
inline constexpr size_t sanitizer_option_count = 34;
extern const sanitizer_option sanitizer_opts[sanitizer_option_count];

// Sanitizer bits the handlers and the finishing checks test.
inline constexpr uint64_t sanitize_address = 0x1;
inline constexpr uint64_t sanitize_user_address = 0x2;
inline constexpr uint64_t sanitize_kernel_address = 0x4;
inline constexpr uint64_t sanitize_hwaddress = 0x10000000;
inline constexpr uint64_t sanitize_user_hwaddress = 0x20000000;
inline constexpr uint64_t sanitize_kernel_hwaddress = 0x40000000;
inline constexpr uint64_t sanitize_undefined_checks = 0x3ffffe0;

// One register-clearing mode of -fzero-call-used-regs=.
struct zero_call_used_regs_option {
  const char* name;
  unsigned flag;
};
inline constexpr size_t zero_call_used_regs_option_count = 13;
extern const zero_call_used_regs_option zero_call_used_regs_opts[zero_call_used_regs_option_count];

// Selects debug format bit `format` (0: no particular one) with the level text after the
// option (never null, may be empty).
void set_debug_level(uint32_t format, const char* arg, option_values* values,
                     option_values* explicit_set, location_t location);

// The bit number of the set's only bit (0 for the empty set).
unsigned debug_set_to_format(uint32_t set);
// The number of bits of the set.
unsigned debug_format_count(uint32_t set);
// The names of the set's formats separated by blanks, or "none"; a static buffer that the
// next call overwrites.
const char* debug_set_names(uint32_t set);

// Predicates on the debug formats of the program's own values record
// (global_values_record, registered by the driver at start-up).
bool debug_format_has_ctf_btf_codeview();
bool debug_format_has_ctf();
bool debug_format_has_btf();
bool debug_format_has_codeview();
bool debug_format_has_bit_64();

// Applies a comma list of sanitizer names for option `code` (-fsanitize=,
// -fsanitize-recover= or -fsanitize-trap=) to `flags`; value 0 is the negative form.
uint64_t parse_sanitizer_list(const char* arg, location_t location, size_t code, uint64_t flags,
                              int value, bool complain);
// The bits of a -fzero-call-used-regs= mode; 0 after reporting an unknown one.
unsigned parse_zero_regs_mode(const char* arg);
// Checks a -falign-KIND= argument; a first value 0 means the default alignment.
void check_align_argument(location_t location, const char* arg, const char* kind, int* flag,
                          const char** text);
// Fills result (null on entry) with the colon-separated values; false when invalid.
bool parse_align_values(const char* arg, const char* kind, vec<unsigned>*& result, bool report,
                        location_t location);
// Reads "SIZE[,START]"; both results start at 0 and are stored as converted.
void parse_patchable_entry(const char* arg, bool report, int64_t* size, int64_t* start);
// Reads the -femit-struct-debug-detailed= argument into the struct_debug_* fields.
void parse_struct_debug_detailed(option_values* values, location_t location, const char* arg);

// The first sanitizer whose bits lie within the record's sanitize_set and include all of
// `bits`; null when none.
const char* sanitizer_name_for_bits(const option_values* values, uint64_t bits);
// The set a writable comma list of sanitizer names stands for (cut up in place).
uint64_t parse_sanitizer_attribute_list(char* text);
