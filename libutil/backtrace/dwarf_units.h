// The DWARF side of one module: compilation-unit headers, abbreviation tables and the sorted
// table from address range to unit. Line programs and function tables are read later, one
// unit at a time, when a pc first falls into the unit (dwarf_lines.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/backtrace/dwarf_cursor.h"
#include "libutil/backtrace/memory.h"
#include "libutil/backtrace/state.h"

namespace backtrace {

struct line_row;
struct function_range;

struct attribute_spec {
  uint32_t name;
  uint32_t form;
  int64_t implicit_value; // only for the implicit-constant form
};

struct abbreviation {
  uint64_t code;
  uint32_t tag;
  int32_t has_children;
  size_t attribute_count;
  attribute_spec* attributes;
};

// A unit's abbreviations, sorted by code.
struct abbreviation_table {
  size_t count;
  abbreviation* entries;
};

// The pc-range attributes collected from one entry.
struct pc_range_attributes {
  uint64_t lowpc;
  int have_lowpc;
  int lowpc_is_addr_index;
  uint64_t highpc;
  int have_highpc;
  int highpc_is_relative;
  int highpc_is_addr_index;
  uint64_t ranges;
  int have_ranges;
  int ranges_is_index;
};

struct dwarf_unit {
  const unsigned char* unit_data; // the entries, just after the header
  size_t unit_data_len;
  size_t unit_data_offset; // of the entries from the unit's start
  uint64_t low_offset;     // unit's start in .debug_info
  uint64_t high_offset;    // unit's end
  int version;
  int is_dwarf64;
  int addrsize;
  uint64_t lineoff;
  uint64_t str_offsets_base;
  uint64_t addr_base;
  uint64_t rnglists_base;
  const char* filename;
  const char* comp_dir;
  const char* abs_filename; // computed on demand
  abbreviation_table abbrevs;
  line_row* lines; // null: not read yet; unusable_lines_marker(): unusable
  size_t lines_count;
  function_range* function_addrs;
  size_t function_addrs_count;
};

// Marks a unit whose line program could not be read.
line_row* unusable_lines_marker();

struct unit_range {
  uint64_t low;
  uint64_t high; // exclusive
  dwarf_unit* unit;
};

struct dwarf_module {
  dwarf_module* next;
  dwarf_module* altlink;
  uintptr_t base_address;
  unit_range* addrs; // sorted; followed by an uncounted all-ones entry
  size_t addrs_count;
  dwarf_unit** units; // in .debug_info order
  size_t units_count;
  dwarf_sections sections;
  int is_bigendian;
  backtrace_vector fvec; // reusable vector for function tables (non-threaded mode)
};

// Entries of DWARF nested deeper than this are rejected rather than followed: the readers
// recurse once per level.
constexpr int max_entry_nesting = 1024;

// Reads the units of a module and appends the module to the state's list. On success
// *fileline_fn becomes dwarf_describe_pc and *module_out (when given) the record.
int add_dwarf_module(backtrace_state* state, uintptr_t base_address, const dwarf_sections* sections,
                     int is_bigendian, dwarf_module* altlink, error_callback error, void* data,
                     file_line_function* fileline_fn, dwarf_module** module_out);

int read_abbreviation_table(backtrace_state* state, uint64_t offset, const dwarf_sections* sections,
                            int is_bigendian, error_callback error, void* data,
                            abbreviation_table* table);
const abbreviation* find_abbreviation(const abbreviation_table* table, uint64_t code,
                                      error_callback error, void* data);
void free_abbreviations(backtrace_state* state, abbreviation_table* table, error_callback error,
                        void* data);

using add_range_function = int (*)(backtrace_state* state, void* target, uint64_t low,
                                   uint64_t high, error_callback error, void* data,
                                   backtrace_vector* vector);

// Adds the ranges described by attrs (low/high pc, or a range list) through add.
int add_pc_ranges(backtrace_state* state, const dwarf_sections* sections, uintptr_t base_address,
                  int is_bigendian, dwarf_unit* unit, uint64_t base,
                  const pc_range_attributes* attrs, add_range_function add, void* target,
                  error_callback error, void* data, backtrace_vector* vector);

// Collects one pc-range attribute of an entry into attrs.
void note_pc_range_attribute(uint32_t name, const attribute_value* value,
                             pc_range_attributes* attrs);

// Appends [low, high) for owner to a vector of Range records ({low, high, owner pointer at
// Owner}), or widens the last record when it is the same owner's and the new range touches it.
// Returns 0 when the vector cannot grow.
template <typename Range, typename Target, Target* Range::*Owner>
int append_or_extend_range(backtrace_state* state, Target* owner, uint64_t low, uint64_t high,
                           error_callback error, void* data, backtrace_vector* vector) {
  if (vector->size > 0) {
    auto* last = reinterpret_cast<Range*>(static_cast<char*>(vector->base) + vector->size) - 1;
    if (last->*Owner == owner && (low == last->high || low == last->high + 1)) {
      if (high > last->high)
        last->high = high;
      return 1;
    }
  }
  auto* entry =
      static_cast<Range*>(grow_backtrace_vector(state, sizeof(Range), error, data, vector));
  if (entry == nullptr)
    return 0;
  entry->low = low;
  entry->high = high;
  entry->*Owner = owner;
  return 1;
}

int add_unit_range(backtrace_state* state, void* target, uint64_t low, uint64_t high,
                   error_callback error, void* data, backtrace_vector* vector);
int compare_unit_ranges(const void* left, const void* right);
int compare_abbreviations(const void* left, const void* right);
dwarf_unit* find_unit_by_offset(dwarf_unit* const* units, size_t count, uint64_t offset);

// The index of the last entry of a sorted range table (count entries) that contains pc, as
// the lookups need it: the last entry starting at or before pc, stepping back over entries
// with the same start while pc is not below the entry's end. -1 when none.
template <typename Range> long find_range_entry(const Range* table, size_t count, uint64_t pc) {
  size_t lo = 0, hi = count;
  while (lo < hi) { // first entry whose low is above pc
    size_t mid = lo + (hi - lo) / 2;
    if (table[mid].low <= pc)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0)
    return -1;
  long index = static_cast<long>(lo) - 1;
  while (pc >= table[index].high) {
    if (index > 0 && table[index - 1].low == table[index].low)
      --index;
    else
      return -1;
  }
  return index;
}

} // namespace backtrace
