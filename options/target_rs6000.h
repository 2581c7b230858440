// The 64-bit little-endian PowerPC target's side of option handling: the class handler of
// the target options, the target's option handler behind it, the initialiser of a fresh
// values record, and the small hooks that target-independent code asks the target (split
// stack, valid option values, multilib). Nothing here prints except the errors of bad
// target options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options/handle.h"
#include "options/opt_levels.h"

namespace driver {
struct switch_entry;
}

// Bits of the ISA flag word (option_values::target_flags) that the target handler moves.
inline constexpr int64_t isa_flag_64bit = 0x1;
inline constexpr int64_t isa_flag_minimal_toc = 0x200000;
inline constexpr int64_t isa_flag_powerpc_gfxopt = 0x20000000000;
inline constexpr int64_t isa_flag_relocatable = 0x1000000000000;

// Bits of option_values::target_debug_mask, as named by -mdebug=.
inline constexpr int target_debug_stack = 1;
inline constexpr int target_debug_arg = 2;
inline constexpr int target_debug_reg = 4;
inline constexpr int target_debug_addr = 8;
inline constexpr int target_debug_cost = 16;
inline constexpr int target_debug_target = 32;
inline constexpr int target_debug_builtin = 64;
inline constexpr int target_debug_all = 0x7f;

// The target's record of option hooks and constants, shared by the driver and the option
// layer.
struct target_common_hooks {
  bool (*option_handler)(option_values* values, option_values* explicit_set,
                         const decoded_option* decoded, location_t location);
  void (*option_init_struct)(option_values* values);
  const default_option_row* option_optimization_table;
  int default_target_flags;
  int (*except_unwind_info)(option_values* values);
  bool (*supports_split_stack)(bool report, option_values* values);
  std::vector<std::string> (*get_valid_option_values)(int option_index, const char* prefix);
  const char* (*compute_multilib)(const driver::switch_entry* switches, int switch_count,
                                  const char* multilib_dir, const char* multilib_defaults,
                                  const char* multilib_select, const char* multilib_matches,
                                  const char* multilib_exclusions, const char* multilib_reuse);
  bool unwind_tables_default;
  bool have_named_sections;
  bool always_strip_dotdot;
};

extern const target_common_hooks targetm_common;

// The values record of the program's own command line (in the driver, the driver's global
// options). Some hooks read it in place of the record they are handed. Until a program
// sets it, it is the built-in defaults.
extern const option_values* global_values_record;
void set_global_values_record(const option_values* values);

// The handler-set entry for the target class (mask class_target).
bool target_handle_option(option_values* values, option_values* explicit_set,
                          const decoded_option* decoded, unsigned language_mask, int kind,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context, void (*target_override_hook)());

// False only for a bad -mlong-double- value.
bool powerpc_handle_option(option_values* values, option_values* explicit_set,
                           const decoded_option* decoded, location_t location);
void powerpc_option_init_struct(option_values* values);
// Reads the ISA flags of global_values_record, not values.
bool powerpc_supports_split_stack(bool report, option_values* values);
// The exception-unwinding kind: always 2 (tables-based unwinding) on this target.
int powerpc_except_unwind_info(option_values* values);
std::vector<std::string> valid_option_values_default(int option_index, const char* prefix);
const char* multilib_hook_default(const driver::switch_entry* switches, int switch_count,
                                  const char* multilib_dir, const char* multilib_defaults,
                                  const char* multilib_select, const char* multilib_matches,
                                  const char* multilib_exclusions, const char* multilib_reuse);
