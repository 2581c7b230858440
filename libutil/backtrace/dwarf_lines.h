// Line programs, function tables and pc lookup over the DWARF data indexed by dwarf_units:
// which file, line and function (with its inlined callers) a pc belongs to. A unit's line
// program and function entries are read the first time a pc falls into it and kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/backtrace/dwarf_units.h"

namespace backtrace {

struct line_row {
  uint64_t pc; // load address added
  const char* filename;
  int32_t lineno;
  int32_t index; // position in the order the program produced the rows
};

struct line_program_header {
  int version;
  int addrsize;
  unsigned min_insn_len;
  unsigned max_ops_per_insn;
  int line_base;
  unsigned line_range;
  unsigned opcode_base;
  const unsigned char* opcode_lengths; // opcode_base - 1 entries
  size_t dirs_count;
  const char** dirs;
  size_t filenames_count;
  const char** filenames;
};

struct function_info {
  const char* name;
  const char* caller_filename;
  int32_t caller_lineno;
  function_range* function_addrs; // calls inlined into this function, sorted
  size_t function_addrs_count;
};

struct function_range {
  uint64_t low;
  uint64_t high; // exclusive
  function_info* function;
};

// The file/line function of a program with DWARF: reports every frame of pc (inlined
// calls first) through callback.
int dwarf_describe_pc(backtrace_state* state, uintptr_t pc, frame_callback callback,
                      error_callback error, void* data);

int describe_pc_in_module(backtrace_state* state, dwarf_module* module, uintptr_t pc,
                          frame_callback callback, error_callback error, void* data, int* found);

int report_inline_chain(uintptr_t pc, function_info* function, frame_callback callback, void* data,
                        const char** filename, int* lineno);

// Reads the unit's line program into sorted rows; fills header for load_unit_functions.
int load_unit_lines(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                    line_program_header* header, error_callback error, void* data, line_row** rows,
                    size_t* count);
void free_line_header(backtrace_state* state, line_program_header* header, error_callback error,
                      void* data);

// Builds the unit's function table; a failure leaves the unit without one.
void load_unit_functions(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                         const line_program_header* header, error_callback error, void* data,
                         function_range** table, size_t* count);

int scan_function_entries(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                          uint64_t base, dwarf_reader* reader, const line_program_header* header,
                          error_callback error, void* data, backtrace_vector* functions,
                          backtrace_vector* inlined, int depth);

int read_v5_path_table(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                       dwarf_reader* reader, const line_program_header* header, size_t* count,
                       const char*** texts);

int append_line_row(backtrace_state* state, dwarf_module* module, uint64_t address,
                    const char* filename, int lineno, error_callback error, void* data,
                    backtrace_vector* rows);

int add_function_pc_range(backtrace_state* state, void* target, uint64_t low, uint64_t high,
                          error_callback error, void* data, backtrace_vector* vector);

const char* name_of_referenced_entry(dwarf_module* module, dwarf_unit* unit, uint64_t offset,
                                     error_callback error, void* data, int depth);
const char* name_from_reference_attribute(dwarf_module* module, dwarf_unit* unit,
                                          uint32_t attribute, const attribute_value* value,
                                          error_callback error, void* data);

int compare_line_rows(const void* left, const void* right);
int compare_function_ranges(const void* left, const void* right);

} // namespace backtrace
