// The bounded cursor through which every read of DWARF data goes, and the decoder that
// turns one attribute of a debugging-information entry into a small tagged value. A cursor
// never runs past the end of its section: a read that does not fit returns 0, and only the
// first such read on a cursor reports, so a corrupt section gives one message, not many.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/backtrace/state.h"

namespace backtrace {

// The debug sections a module hands to the DWARF reader, in this order everywhere.
enum dwarf_section_index {
  section_debug_info,
  section_debug_line,
  section_debug_abbrev,
  section_debug_ranges,
  section_debug_str,
  section_debug_addr,
  section_debug_str_offsets,
  section_debug_line_str,
  section_debug_rnglists,
  section_count
};

struct dwarf_sections {
  const unsigned char* data[section_count];
  size_t size[section_count];
};

struct dwarf_reader {
  const char* name;           // section name, for messages
  const unsigned char* start; // start of the section's data
  const unsigned char* buf;   // current position
  size_t left;                // bytes left
  int is_bigendian;
  error_callback error;
  void* data;
  int reported_underflow;
};

// Sets up a cursor over [start + offset, start + offset + length); start is the section's
// first byte so that messages give section offsets.
void init_dwarf_reader(dwarf_reader* reader, const char* name, const unsigned char* start,
                       size_t offset, size_t length, int is_bigendian, error_callback error,
                       void* data);

// Formats "%s in %s at %d" (message, section, offset) and passes it to the error callback.
void report_dwarf_error(dwarf_reader* reader, const char* message, int error_number);

int skip_dwarf_bytes(dwarf_reader* reader, size_t count);
unsigned char read_dwarf_byte(dwarf_reader* reader);
uint16_t read_dwarf_u16(dwarf_reader* reader);
uint32_t read_dwarf_u24(dwarf_reader* reader);
uint32_t read_dwarf_u32(dwarf_reader* reader);
uint64_t read_dwarf_u64(dwarf_reader* reader);
uint64_t read_dwarf_offset(dwarf_reader* reader, int is_dwarf64);
uint64_t read_dwarf_address(dwarf_reader* reader, int address_size);
uint64_t read_uleb(dwarf_reader* reader);
int64_t read_sleb(dwarf_reader* reader);
const char* read_dwarf_string(dwarf_reader* reader);

enum class attribute_kind {
  none,
  address,
  address_index,
  unsigned_value,
  signed_value,
  string,
  string_index,
  unit_reference,
  info_reference,
  alt_info_reference,
  section_offset,
  type_signature,
  rnglist_index,
  block,
  expression,
};

struct attribute_value {
  attribute_kind kind;
  union {
    uint64_t uint;
    int64_t sint;
    const char* string;
  } u;
};

// Decodes one attribute of the given form. alt is the alternate file's sections (only its
// ".debug_str" is consulted), or null. Returns 1 on success.
int decode_attribute(uint32_t form, int64_t implicit_value, dwarf_reader* reader, int is_dwarf64,
                     int version, int address_size, const dwarf_sections* sections,
                     const dwarf_sections* alt, attribute_value* value);

// Turns a string or string-index value into its text; other kinds leave *text unchanged.
int string_of_attribute(const dwarf_sections* sections, int is_dwarf64, int is_bigendian,
                        uint64_t str_offsets_base, const attribute_value* value,
                        error_callback error, void* data, const char** text);

// Reads the address at index in ".debug_addr" from the unit's address base.
int address_at_index(const dwarf_sections* sections, uint64_t address_base, int address_size,
                     int is_bigendian, uint64_t index, error_callback error, void* data,
                     uint64_t* address);

} // namespace backtrace
