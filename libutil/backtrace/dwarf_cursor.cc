// DWARF cursor, primitive readers and the attribute decoder for DWARF versions 2 to 5.
#include "libutil/backtrace/dwarf_cursor.h"

#include <cstdio>
#include <cstring>

namespace backtrace {

// Reads DWARF data through a bounded cursor and decodes single attributes into tagged values. The
// primitive readers take their bytes through skip_dwarf_bytes, which checks the space left,
// advances the position and reports an underflow once per cursor. A cursor must be set up by
// init_dwarf_reader before any read, since that clears the underflow flag and fixes the section
// start that messages measure from. decode_attribute picks a reader by form and leaves string and
// address indexes unresolved; string_of_attribute and address_at_index later look them up in their
// tables, each with a short-lived cursor of its own. Strings are handed out as pointers into the
// section data, not copies, so that data must outlive them.
void init_dwarf_reader(dwarf_reader* reader, const char* name, const unsigned char* start,
                       size_t offset, size_t length, int is_bigendian, error_callback error,
                       void* data) {
  reader->name = name;
  reader->start = start;
  reader->buf = start + offset;
  reader->left = length;
  reader->is_bigendian = is_bigendian;
  reader->error = error;
  reader->data = data;
  reader->reported_underflow = 0;
}

// The offset in the text is where the cursor stands at the time of the call, so an error found
// after a value was read points just past that value. Text beyond 199 characters is cut off by
// snprintf. The buffer lives on this stack frame, so a callback that wants to keep the message
// must copy it.
void report_dwarf_error(dwarf_reader* reader, const char* message, int error_number) {
  char text[200];
  std::snprintf(text, sizeof text, "%s in %s at %d", message, reader->name,
                static_cast<int>(reader->buf - reader->start));
  if (reader->error != nullptr)
    reader->error(reader->data, text, error_number);
}

// All or nothing: when count exceeds what is left, the cursor stays where it was and 0 is
// returned. A smaller read can therefore still succeed after a larger one failed.
int skip_dwarf_bytes(dwarf_reader* reader, size_t count) {
  if (reader->left < count) {
    if (!reader->reported_underflow) {
      report_dwarf_error(reader, "DWARF underflow", 0);
      // The flag stays set for the life of the cursor, so callers can also test it after a series
      // of reads to learn whether any of them came up short.
      reader->reported_underflow = 1;
    }
    return 0;
  }
  reader->buf += count;
  reader->left -= count;
  return 1;
}

// Reads count bytes (at most 8) in the cursor's byte order; 0 when they are missing.
static uint64_t read_fixed(dwarf_reader* reader, size_t count) {
  // Saved first because skip_dwarf_bytes moves buf past the bytes that are about to be assembled.
  const unsigned char* p = reader->buf;
  if (!skip_dwarf_bytes(reader, count))
    return 0;
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    // Bytes are taken most significant first in either order: from the front for big-endian, from
    // the back for little-endian. Little-endian 01 02 visits index 1, then index 0, and gives
    // 0x0201.
    size_t index = reader->is_bigendian ? i : count - 1 - i;
    value = (value << 8) | p[index];
  }
  return value;
}

// A 0 from this and the other fixed-size readers may be real data or a failed read;
// reported_underflow tells the two apart.
unsigned char read_dwarf_byte(dwarf_reader* reader) {
  return static_cast<unsigned char>(read_fixed(reader, 1));
}
uint16_t read_dwarf_u16(dwarf_reader* reader) {
  return static_cast<uint16_t>(read_fixed(reader, 2));
}
uint32_t read_dwarf_u24(dwarf_reader* reader) {
  return static_cast<uint32_t>(read_fixed(reader, 3));
}
uint32_t read_dwarf_u32(dwarf_reader* reader) {
  return static_cast<uint32_t>(read_fixed(reader, 4));
}
uint64_t read_dwarf_u64(dwarf_reader* reader) {
  return read_fixed(reader, 8);
}

// Offsets are 8 bytes wide in the 64-bit DWARF format and 4 in the 32-bit one, whatever the size
// of a target address.
uint64_t read_dwarf_offset(dwarf_reader* reader, int is_dwarf64) {
  return is_dwarf64 ? read_dwarf_u64(reader) : read_dwarf_u32(reader);
}

uint64_t read_dwarf_address(dwarf_reader* reader, int address_size) {
  switch (address_size) {
  case 1:
  case 2:
  case 4:
  case 8:
    return read_fixed(reader, static_cast<size_t>(address_size));
  default:
    // Nothing is consumed here and the underflow flag is not touched, so a repeated call with the
    // same bad size reports again.
    report_dwarf_error(reader, "unrecognized address size", 0);
    return 0;
  }
}

namespace {

// The 7-bit groups of one LEB128 number; bits beyond 64 are dropped with one report (message).
// Leaves the shift past the last group and that group's byte for the sign extension.
uint64_t read_leb_groups(dwarf_reader* reader, const char* message, unsigned* shift_out,
                         unsigned char* last_byte) {
  uint64_t value = 0;
  unsigned shift = 0;
  bool overflow = false;
  unsigned char byte;
  do {
    const unsigned char* p = reader->buf;
    // On a short read the outputs stay unwritten, so a caller that looks at them must have
    // initialized them.
    if (!skip_dwarf_bytes(reader, 1))
      return 0;
    byte = *p;
    // Shifting a 64-bit value by 64 or more is undefined, so later groups are consumed but not
    // merged. Ten groups use shifts 0 to 63; an eleventh would be at 70 and triggers the report.
    // Reading on to the final byte leaves the cursor at the start of the next item.
    if (shift < 64) {
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    } else if (!overflow) {
      report_dwarf_error(reader, message, 0);
      overflow = true;
    }
    shift += 7;
  } while (byte & 0x80);
  *shift_out = shift;
  *last_byte = byte;
  return value;
}

} // namespace

uint64_t read_uleb(dwarf_reader* reader) {
  unsigned shift;
  unsigned char byte;
  return read_leb_groups(reader, "LEB128 overflows uint64_t", &shift, &byte);
}

int64_t read_sleb(dwarf_reader* reader) {
  // These zeros matter when the input runs out: read_leb_groups then returns without setting them,
  // no sign bit is seen and the result is 0.
  unsigned shift = 0;
  unsigned char byte = 0;
  uint64_t value = read_leb_groups(reader, "signed LEB128 overflows uint64_t", &shift, &byte);
  // Bit 6 of the last group is the sign. For 80 7f the groups give 0x3f80 with shift 14; setting
  // every bit from 14 up yields -128. With shift at 64 or more there are no bits left to fill, and
  // the shift itself would be undefined.
  if ((byte & 0x40) && shift < 64)
    value |= ~static_cast<uint64_t>(0) << shift;
  return static_cast<int64_t>(value);
}

const char* read_dwarf_string(dwarf_reader* reader) {
  // The search is limited to the bytes left, so a missing terminator cannot lead it out of the
  // cursor's range.
  const void* end = std::memchr(reader->buf, 0, reader->left);
  if (end == nullptr) {
    // Asking for one byte more than is left is sure to fail, which sends this case through the
    // same report-once path as other short reads and leaves the position unchanged.
    skip_dwarf_bytes(reader, reader->left + 1); // reports the underflow
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(reader->buf);
  // The extra byte steps over the terminator.
  skip_dwarf_bytes(reader,
                   static_cast<size_t>(static_cast<const unsigned char*>(end) - reader->buf) + 1);
  return text;
}

// A text at offset in a string section, or null when the offset is outside it or the text
// has no terminator inside it (a corrupt section must not make us read past its end).
static const char* section_string(const dwarf_sections* sections, int index, uint64_t offset) {
  // Must come before the subtraction below, which would wrap for an offset past the end. An absent
  // section of size 0 is rejected here for any offset, before its data pointer is used.
  if (offset >= sections->size[index])
    return nullptr;
  const unsigned char* p = sections->data[index] + offset;
  if (std::memchr(p, 0, sections->size[index] - offset) == nullptr)
    return nullptr;
  return reinterpret_cast<const char*>(p);
}

// The reader serves only to report: its offset has already been consumed by the caller, so the
// message gives the position after it. On failure value is left as it was.
static int string_from_section(dwarf_reader* reader, const dwarf_sections* sections, int index,
                               uint64_t offset, const char* message, attribute_value* value) {
  const char* text = section_string(sections, index, offset);
  if (text == nullptr) {
    report_dwarf_error(reader, message, 0);
    return 0;
  }
  value->kind = attribute_kind::string;
  value->u.string = text;
  return 1;
}

// The kind is usually stored before the payload is read, so value is meaningful only when 1 is
// returned. Block and expression forms set the kind alone and leave the union unset, because their
// contents are skipped.
int decode_attribute(uint32_t form, int64_t implicit_value, dwarf_reader* reader, int is_dwarf64,
                     int version, int address_size, const dwarf_sections* sections,
                     const dwarf_sections* alt, attribute_value* value) {
  // An indirect form names the real one; loop rather than recurse so that a long chain of
  // indirections in corrupt data cannot exhaust the stack.
  for (;;) {
    switch (form) {
    case 0x01: // addr
      value->kind = attribute_kind::address;
      value->u.uint = read_dwarf_address(reader, address_size);
      // A unit with an impossible address size fails at its first address rather than
      // reporting at every one.
      return address_size == 1 || address_size == 2 || address_size == 4 || address_size == 8;
    case 0x03: // block2
      value->kind = attribute_kind::block;
      // The inner call reads the length and moves the cursor to the contents before the outer call
      // skips them.
      return skip_dwarf_bytes(reader, read_dwarf_u16(reader));
    case 0x04: // block4
      value->kind = attribute_kind::block;
      return skip_dwarf_bytes(reader, read_dwarf_u32(reader));
    case 0x09: // block
      value->kind = attribute_kind::block;
      return skip_dwarf_bytes(reader, read_uleb(reader));
    case 0x0A: // block1
      value->kind = attribute_kind::block;
      return skip_dwarf_bytes(reader, read_dwarf_byte(reader));
    case 0x1E: // data16
      value->kind = attribute_kind::block;
      // Sixteen bytes do not fit the 64-bit union, so the value is stepped over like a block.
      return skip_dwarf_bytes(reader, 16);
    case 0x05: // data2
      value->kind = attribute_kind::unsigned_value;
      value->u.uint = read_dwarf_u16(reader);
      return 1;
    case 0x06: // data4
      value->kind = attribute_kind::unsigned_value;
      value->u.uint = read_dwarf_u32(reader);
      return 1;
    case 0x07: // data8
      value->kind = attribute_kind::unsigned_value;
      value->u.uint = read_dwarf_u64(reader);
      return 1;
    case 0x0B: // data1
    case 0x0C: // flag
      value->kind = attribute_kind::unsigned_value;
      value->u.uint = read_dwarf_byte(reader);
      return 1;
    case 0x0F: // udata
      value->kind = attribute_kind::unsigned_value;
      value->u.uint = read_uleb(reader);
      return 1;
    case 0x08: { // string
      const char* text = read_dwarf_string(reader);
      // Checked before value is written, so a string without a terminator leaves value alone.
      if (text == nullptr)
        return 0;
      value->kind = attribute_kind::string;
      value->u.string = text;
      return 1;
    }
    case 0x0D: // sdata
      value->kind = attribute_kind::signed_value;
      value->u.sint = read_sleb(reader);
      return 1;
    case 0x0E: // strp
      return string_from_section(reader, sections, section_debug_str,
                                 read_dwarf_offset(reader, is_dwarf64), "DW_FORM_strp out of range",
                                 value);
    case 0x10: // ref_addr
      value->kind = attribute_kind::info_reference;
      // DWARF 2 gave this form the size of an address; later versions use the size of an offset.
      // With 8-byte addresses in 32-bit DWARF that is 8 bytes against 4, and the wrong choice
      // would misplace every attribute after it.
      value->u.uint = version == 2 ? read_dwarf_address(reader, address_size)
                                   : read_dwarf_offset(reader, is_dwarf64);
      return 1;
    case 0x11: // ref1
      // The ref1 to ref8 and ref_udata forms count from the start of their unit, unlike ref_addr,
      // which counts from the start of the section; the separate kinds keep the two bases apart.
      value->kind = attribute_kind::unit_reference;
      value->u.uint = read_dwarf_byte(reader);
      return 1;
    case 0x12: // ref2
      value->kind = attribute_kind::unit_reference;
      value->u.uint = read_dwarf_u16(reader);
      return 1;
    case 0x13: // ref4
      value->kind = attribute_kind::unit_reference;
      value->u.uint = read_dwarf_u32(reader);
      return 1;
    case 0x14: // ref8
      value->kind = attribute_kind::unit_reference;
      value->u.uint = read_dwarf_u64(reader);
      return 1;
    case 0x15: // ref_udata
      value->kind = attribute_kind::unit_reference;
      value->u.uint = read_uleb(reader);
      return 1;
    case 0x16: { // indirect
      uint64_t real = read_uleb(reader);
      // The value of an implicit constant is stored with the abbreviation and not in the entry, so
      // a form named in the entry's own bytes has no value to go with it.
      if (real == 0x21) {
        report_dwarf_error(reader, "DW_FORM_indirect to DW_FORM_implicit_const", 0);
        return 0;
      }
      // After a short read real is 0, which would fall through to the default case and add a
      // second message for the same fault.
      if (reader->reported_underflow)
        return 0;
      form = static_cast<uint32_t>(real);
      // Without this a number such as 0x10000000B would be cut to 0x0B and decoded as data1.
      if (form != real)
        form = 0; // does not fit: unrecognized
      // Applies to the for loop, not the switch. Each turn has consumed at least one byte, so the
      // loop ends at the latest when the cursor runs out.
      continue;
    }
    case 0x17: // sec_offset
      value->kind = attribute_kind::section_offset;
      value->u.uint = read_dwarf_offset(reader, is_dwarf64);
      return 1;
    case 0x1C: // ref_sup4
      value->kind = attribute_kind::section_offset;
      value->u.uint = read_dwarf_u32(reader);
      return 1;
    case 0x24: // ref_sup8
      value->kind = attribute_kind::section_offset;
      value->u.uint = read_dwarf_u64(reader);
      return 1;
    case 0x22: // loclistx
      value->kind = attribute_kind::section_offset;
      value->u.uint = read_uleb(reader);
      return 1;
    case 0x18: // exprloc
      value->kind = attribute_kind::expression;
      return skip_dwarf_bytes(reader, read_uleb(reader));
    case 0x19: // flag_present
      value->kind = attribute_kind::unsigned_value;
      // The presence of the attribute is the value; no bytes are read.
      value->u.uint = 1;
      return 1;
    case 0x1A: // strx
      // Only the index is kept, since turning it into text needs the unit's string offsets base;
      // string_of_attribute does that.
      value->kind = attribute_kind::string_index;
      value->u.uint = read_uleb(reader);
      return 1;
    case 0x25: // strx1
      value->kind = attribute_kind::string_index;
      value->u.uint = read_dwarf_byte(reader);
      return 1;
    case 0x26: // strx2
      value->kind = attribute_kind::string_index;
      value->u.uint = read_dwarf_u16(reader);
      return 1;
    case 0x27: // strx3
      value->kind = attribute_kind::string_index;
      value->u.uint = read_dwarf_u24(reader);
      return 1;
    case 0x28: // strx4
      value->kind = attribute_kind::string_index;
      value->u.uint = read_dwarf_u32(reader);
      return 1;
    case 0x1B: // addrx
      // Kept as an index in the same way, for address_at_index to resolve with the unit's address
      // base.
      value->kind = attribute_kind::address_index;
      value->u.uint = read_uleb(reader);
      return 1;
    case 0x29: // addrx1
      value->kind = attribute_kind::address_index;
      value->u.uint = read_dwarf_byte(reader);
      return 1;
    case 0x2A: // addrx2
      value->kind = attribute_kind::address_index;
      value->u.uint = read_dwarf_u16(reader);
      return 1;
    case 0x2B: // addrx3
      value->kind = attribute_kind::address_index;
      value->u.uint = read_dwarf_u24(reader);
      return 1;
    case 0x2C: // addrx4
      value->kind = attribute_kind::address_index;
      value->u.uint = read_dwarf_u32(reader);
      return 1;
    case 0x1D:     // strp_sup
    case 0x1F21: { // string in the alternate file
      // Read before alt is tested, so that the cursor passes the offset even when there is no
      // alternate file and the entry's next attribute can still be decoded.
      uint64_t offset = read_dwarf_offset(reader, is_dwarf64);
      if (alt == nullptr) {
        value->kind = attribute_kind::none;
        return 1;
      }
      return string_from_section(reader, alt, section_debug_str, offset,
                                 "DW_FORM_strp_sup out of range", value);
    }
    case 0x1F: // line_strp
      return string_from_section(reader, sections, section_debug_line_str,
                                 read_dwarf_offset(reader, is_dwarf64),
                                 "DW_FORM_line_strp out of range", value);
    case 0x20: // ref_sig8
      value->kind = attribute_kind::type_signature;
      value->u.uint = read_dwarf_u64(reader);
      return 1;
    case 0x21: // implicit_const
      value->kind = attribute_kind::unsigned_value;
      // A negative constant wraps to its two's complement pattern: -7 is stored as 2 to the 64th
      // minus 7.
      value->u.uint = static_cast<uint64_t>(implicit_value);
      return 1;
    case 0x23: // rnglistx
      value->kind = attribute_kind::rnglist_index;
      value->u.uint = read_uleb(reader);
      return 1;
    case 0x1F01: // vendor address index
    case 0x1F02: // vendor string index
      value->kind = attribute_kind::section_offset;
      value->u.uint = read_uleb(reader);
      return 1;
    case 0x1F20: { // reference into the alternate file
      uint64_t offset = read_dwarf_offset(reader, is_dwarf64);
      if (alt == nullptr) {
        value->kind = attribute_kind::none;
        return 1;
      }
      value->kind = attribute_kind::alt_info_reference;
      value->u.uint = offset;
      return 1;
    }
    default:
      // An unknown form has an unknown length, so the rest of the entry cannot be located and
      // decoding has to stop. This is the one error here numbered -1 instead of 0.
      report_dwarf_error(reader, "unrecognized DWARF form", -1);
      return 0;
    }
  }
}

int string_of_attribute(const dwarf_sections* sections, int is_dwarf64, int is_bigendian,
                        uint64_t str_offsets_base, const attribute_value* value,
                        error_callback error, void* data, const char** text) {
  switch (value->kind) {
  case attribute_kind::string:
    *text = value->u.string;
    return 1;
  case attribute_kind::string_index: {
    uint64_t entry_size = is_dwarf64 ? 8 : 4;
    // With size 20, base 8 and 4-byte entries there are (20 - 8) / 4 = 3 whole entries, so index 2
    // passes and index 3 fails the last test, 3 - 3 < 1. The order of the tests keeps each
    // subtraction from wrapping.
    uint64_t size = sections->size[section_debug_str_offsets];
    uint64_t index = value->u.uint;
    // Computed without overflow: base + index * entry_size + entry_size <= size.
    if (str_offsets_base > size || index > (size - str_offsets_base) / entry_size ||
        (size - str_offsets_base) / entry_size - index < 1) {
      if (error != nullptr)
        error(data, "DW_FORM_strx value out of range", 0);
      return 0;
    }
    uint64_t position = str_offsets_base + index * entry_size;
    dwarf_reader reader;
    // Named after the offsets table, so a bad string offset is reported at the place of the entry
    // that holds it, not at a place in the string section.
    init_dwarf_reader(&reader, ".debug_str_offsets", sections->data[section_debug_str_offsets],
                      position, size - position, is_bigendian, error, data);
    uint64_t offset = read_dwarf_offset(&reader, is_dwarf64);
    const char* found = section_string(sections, section_debug_str, offset);
    if (found == nullptr) {
      report_dwarf_error(&reader, "DW_FORM_strx offset out of range", 0);
      return 0;
    }
    *text = found;
    return 1;
  }
  // Not an error: *text keeps what the caller put there, so it should be set before the call.
  default:
    return 1;
  }
}

int address_at_index(const dwarf_sections* sections, uint64_t address_base, int address_size,
                     int is_bigendian, uint64_t index, error_callback error, void* data,
                     uint64_t* address) {
  uint64_t size = sections->size[section_debug_addr];
  // Keeps the divisions below from dividing by zero when the address size is 0 or negative.
  uint64_t width = address_size > 0 ? static_cast<uint64_t>(address_size) : 1;
  if (address_base > size || index > (size - address_base) / width ||
      (size - address_base) / width - index < 1) {
    if (error != nullptr)
      error(data, "DW_FORM_addrx value out of range", 0);
    return 0;
  }
  // Cannot wrap, because the check above has shown that the whole entry lies inside the section.
  uint64_t position = address_base + index * width;
  dwarf_reader reader;
  init_dwarf_reader(&reader, ".debug_addr", sections->data[section_debug_addr], position,
                    size - position, is_bigendian, error, data);
  *address = read_dwarf_address(&reader, address_size);
  return !reader.reported_underflow;
}

} // namespace backtrace
