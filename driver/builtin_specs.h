// The spec texts the driver starts with: the driver-wide text variables that other code
// reads directly (the assembler spec behind %a, the cpp spec behind %C, the link spec...),
// the link command spec, and the target's extra rows (64-bit little-endian PowerPC Linux,
// with the board and BSD variants that the -m options select). The spec list is built from
// these tables; a specs file or the set-up may replace any text later.
#ifndef KOB_DRIVER_BUILTIN_SPECS_H
#define KOB_DRIVER_BUILTIN_SPECS_H

#include <cstddef>

namespace driver {

// The 45 driver-wide text variables, in table order. A null text is filled in by the
// set-up (the version) or by the multilib code.
extern const char* asm_spec;
extern const char* asm_debug_spec;
extern const char* asm_debug_option_spec;
extern const char* asm_final_spec;
extern const char* asm_options_spec;
extern const char* invoke_as_spec;
extern const char* cpp_spec;
extern const char* cpp_options_spec;
extern const char* cpp_debug_options_spec;
extern const char* cpp_unique_options_spec;
extern const char* trad_capable_cpp_spec;
extern const char* cproper_spec;
extern const char* cproper_options_spec;
extern const char* cxxproper_spec;
extern const char* link_kob_c_sequence_spec;
extern const char* link_ssp_spec;
extern const char* endfile_spec;
extern const char* link_spec;
extern const char* lib_spec;
extern const char* link_olmomp_spec;
extern const char* libkob_spec;
extern const char* startfile_spec;
extern const char* cross_compile_spec;
extern const char* version_spec;
extern const char* multilib_spec;
extern const char* multilib_defaults_spec;
extern const char* multilib_extra_spec;
extern const char* multilib_matches_spec;
extern const char* multilib_exclusions_spec;
extern const char* multilib_options_spec;
extern const char* multilib_reuse_spec;
extern const char* linker_spec;
extern const char* linker_plugin_file_spec;
extern const char* lto_wrapper_spec;
extern const char* lto_kob_spec;
extern const char* post_link_spec;
extern const char* link_libkob_spec;
extern const char* md_exec_prefix_spec;
extern const char* md_startfile_prefix_spec;
extern const char* md_startfile_prefix_1_spec;
// The last five rows' names already end in "_spec"; their variables carry the row name.
extern const char* startfile_prefix_spec;
extern const char* sysroot_spec;
extern const char* sysroot_suffix_spec;
extern const char* sysroot_hdrs_suffix_spec;
extern const char* self_spec;

// The spec the link step runs; a specs file section "*link_command" replaces it.
extern const char* link_command_spec;

// One row of the built-in table: the spec name and the variable holding its text.
struct builtin_spec_text {
  const char* name;
  const char** variable;
};
constexpr size_t builtin_spec_count = 45;
extern const builtin_spec_text builtin_spec_texts[builtin_spec_count];

// One row of the target's extra specs: the rows hold their texts themselves.
struct extra_spec_row {
  const char* name;
  const char* text;
};
constexpr size_t extra_spec_count = 76;
extern const extra_spec_row extra_spec_table[extra_spec_count];

} // namespace driver

#endif
