// Reading of DWARF units, abbreviation tables and address ranges into a module's sorted
// unit-range table.
#include "libutil/backtrace/dwarf_units.h"

#include <cstring>

#include "libutil/backtrace/dwarf_lines.h"

namespace backtrace {

namespace {

// What the range scan of one module needs besides the unit.
struct module_context {
  backtrace_state* state;
  const dwarf_sections* sections;
  const dwarf_sections* alt;
  uintptr_t base_address;
  int is_bigendian;
  error_callback error;
  void* data;
};

// Largest address that fits in address_size bytes, for instance 0xFFFFFFFF for 4. Sizes from 8 up
// are handled apart because shifting a 64-bit value by 64 is undefined.
uint64_t max_address_of_size(int address_size) {
  return address_size >= 8 ? ~static_cast<uint64_t>(0)
                           : (static_cast<uint64_t>(1) << (8 * address_size)) - 1;
}

} // namespace

int compare_abbreviations(const void* left, const void* right) {
  const auto* a = static_cast<const abbreviation*>(left);
  const auto* b = static_cast<const abbreviation*>(right);
  return a->code < b->code ? -1 : a->code > b->code ? 1 : 0;
}

// Orders by start and, for equal starts, puts the wider range first, so that an enclosing range
// comes before those nested in it, as flatten_nested_unit_ranges expects. Identical ranges are
// ordered by line program offset, a null unit counting as 0.
int compare_unit_ranges(const void* left, const void* right) {
  const auto* a = static_cast<const unit_range*>(left);
  const auto* b = static_cast<const unit_range*>(right);
  if (a->low != b->low)
    return a->low < b->low ? -1 : 1;
  if (a->high != b->high)
    return a->high > b->high ? -1 : 1; // the wider range first
  uint64_t la = a->unit != nullptr ? a->unit->lineoff : 0;
  uint64_t lb = b->unit != nullptr ? b->unit->lineoff : 0;
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// Works on a half-filled table too, because read_abbreviation_table zeroes the entries first and
// those not yet reached still have null attributes. The table is empty afterwards, so a second
// call does nothing.
void free_abbreviations(backtrace_state* state, abbreviation_table* table, error_callback error,
                        void* data) {
  for (size_t i = 0; i < table->count; ++i)
    if (table->entries[i].attributes != nullptr)
      release_backtrace_memory(state, table->entries[i].attributes,
                               table->entries[i].attribute_count * sizeof(attribute_spec), error,
                               data);
  if (table->entries != nullptr)
    release_backtrace_memory(state, table->entries, table->count * sizeof(abbreviation), error,
                             data);
  table->count = 0;
  table->entries = nullptr;
}

// Reads the table at offset in two passes, so that the entry array and each attribute array are
// allocated once at their final size. If the first code is 0, it returns 1 with an empty table. On
// failure it returns 0 and also leaves the table empty, so the caller has nothing to free.
int read_abbreviation_table(backtrace_state* state, uint64_t offset, const dwarf_sections* sections,
                            int is_bigendian, error_callback error, void* data,
                            abbreviation_table* table) {
  table->count = 0;
  table->entries = nullptr;
  size_t size = sections->size[section_debug_abbrev];
  // No message is given here; add_dwarf_module checks the same bound and reports it before
  // calling. The test also keeps size - offset below from wrapping.
  if (offset >= size)
    return 0;
  dwarf_reader reader;
  init_dwarf_reader(&reader, ".debug_abbrev", sections->data[section_debug_abbrev], offset,
                    size - offset, is_bigendian, error, data);

  // First pass: count the entries.
  dwarf_reader count_reader = reader;
  size_t count = 0;
  for (;;) {
    if (read_uleb(&count_reader) == 0)
      break;
    ++count;
    read_uleb(&count_reader);
    read_dwarf_byte(&count_reader);
    for (;;) {
      uint64_t name = read_uleb(&count_reader);
      uint64_t form = read_uleb(&count_reader);
      if (name == 0 && form == 0)
        break;
      // This form keeps its value in the abbreviation itself, as a signed number after the pair.
      // Unless it is skipped, the next name and form would be read from the wrong place.
      if (form == 0x21)
        read_sleb(&count_reader);
    }
    if (count_reader.reported_underflow)
      return 0;
  }
  if (count_reader.reported_underflow)
    return 0;
  if (count == 0)
    return 1;

  auto* entries = static_cast<abbreviation*>(
      allocate_backtrace_memory(state, count * sizeof(abbreviation), error, data));
  if (entries == nullptr)
    return 0;
  std::memset(entries, 0, count * sizeof(abbreviation));
  table->entries = entries;
  table->count = count;

  // Second pass: fill them, counting each entry's attributes before reading them.
  for (size_t i = 0; i < count; ++i) {
    abbreviation* entry = &entries[i];
    entry->code = read_uleb(&reader);
    entry->tag = static_cast<uint32_t>(read_uleb(&reader));
    entry->has_children = read_dwarf_byte(&reader);
    dwarf_reader attr_reader = reader;
    size_t attributes = 0;
    for (;;) {
      uint64_t name = read_uleb(&attr_reader);
      uint64_t form = read_uleb(&attr_reader);
      if (name == 0 && form == 0)
        break;
      if (form == 0x21)
        read_sleb(&attr_reader);
      ++attributes;
    }
    if (attr_reader.reported_underflow || reader.reported_underflow) {
      free_abbreviations(state, table, error, data);
      return 0;
    }
    if (attributes > 0) {
      auto* specs = static_cast<attribute_spec*>(
          allocate_backtrace_memory(state, attributes * sizeof(attribute_spec), error, data));
      if (specs == nullptr) {
        free_abbreviations(state, table, error, data);
        return 0;
      }
      // Attached to the entry before it is filled, so that from here on free_abbreviations
      // releases it.
      entry->attributes = specs;
      entry->attribute_count = attributes;
      for (size_t a = 0; a < attributes; ++a) {
        specs[a].name = static_cast<uint32_t>(read_uleb(&reader));
        specs[a].form = static_cast<uint32_t>(read_uleb(&reader));
        specs[a].implicit_value = specs[a].form == 0x21 ? read_sleb(&reader) : 0;
      }
    }
    read_uleb(&reader); // the terminating 0, 0
    read_uleb(&reader);
    if (reader.reported_underflow) {
      free_abbreviations(state, table, error, data);
      return 0;
    }
  }
  // find_abbreviation needs the codes in ascending order, both for its binary search and for the
  // direct index to hit.
  sort_backtrace_items(entries, count, sizeof(abbreviation), compare_abbreviations);
  return 1;
}

// With codes 1 to 5, code 3 is found at once at index 2. With codes 1, 4, 9, the guess for 4 is
// index 3, which is out of range, so the binary search over [lo, hi) finds it. For code 0, code -
// 1 wraps to the largest value and fails the index test.
const abbreviation* find_abbreviation(const abbreviation_table* table, uint64_t code,
                                      error_callback error, void* data) {
  if (table->count > 0) {
    // Codes are usually 1, 2, 3, ... in order, so try the direct index first.
    if (code - 1 < table->count && table->entries[code - 1].code == code)
      return &table->entries[code - 1];
    size_t lo = 0, hi = table->count;
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (table->entries[mid].code == code)
        return &table->entries[mid];
      if (table->entries[mid].code < code)
        lo = mid + 1;
      else
        hi = mid;
    }
  }
  if (error != nullptr)
    error(data, "invalid abbreviation code", 0);
  return nullptr;
}

// Attributes unrelated to pc ranges are ignored, as are values of an unexpected kind. Indexes are
// recorded but not resolved, because the addr_base they need may come from a later attribute of
// the same entry; add_pc_ranges resolves them.
void note_pc_range_attribute(uint32_t name, const attribute_value* value,
                             pc_range_attributes* attrs) {
  switch (name) {
  case 0x11: // low_pc
    if (value->kind == attribute_kind::address || value->kind == attribute_kind::address_index) {
      attrs->lowpc = value->u.uint;
      attrs->have_lowpc = 1;
      attrs->lowpc_is_addr_index = value->kind == attribute_kind::address_index;
    }
    break;
  case 0x12: // high_pc
    if (value->kind == attribute_kind::address || value->kind == attribute_kind::unsigned_value ||
        value->kind == attribute_kind::address_index) {
      attrs->highpc = value->u.uint;
      attrs->have_highpc = 1;
      attrs->highpc_is_relative = value->kind == attribute_kind::unsigned_value;
      attrs->highpc_is_addr_index = value->kind == attribute_kind::address_index;
    }
    break;
  case 0x55: // ranges
    if (value->kind == attribute_kind::unsigned_value ||
        value->kind == attribute_kind::section_offset ||
        value->kind == attribute_kind::rnglist_index) {
      attrs->ranges = value->u.uint;
      attrs->have_ranges = 1;
      attrs->ranges_is_index = value->kind == attribute_kind::rnglist_index;
    }
    break;
  default:
    break;
  }
}

// Walks one version 5 range list and passes each range to add. base is a local copy that entries
// may replace along the way, so such a change ends with the list. Returns 0 at the first bad read,
// bad index or failed add; ranges added before that stay in vector.
static int add_rnglists(backtrace_state* state, const dwarf_sections* sections,
                        uintptr_t base_address, int is_bigendian, dwarf_unit* unit, uint64_t base,
                        const pc_range_attributes* attrs, add_range_function add, void* target,
                        error_callback error, void* data, backtrace_vector* vector) {
  uint64_t size = sections->size[section_debug_rnglists];
  uint64_t offset = attrs->ranges;
  if (attrs->ranges_is_index) {
    uint64_t entry = unit->is_dwarf64 ? 8 : 4;
    uint64_t base_off = unit->rnglists_base;
    // Written with divisions and subtractions so that a huge index cannot overflow. With size
    // 0x40, base 0x0C and 4-byte entries there are 13 slots: index 12 passes, while 13 fails the
    // last test because 13 - 13 is less than 1.
    if (base_off > size || offset > (size - base_off) / entry ||
        (size - base_off) / entry - offset < 1) {
      if (error != nullptr)
        error(data, "rnglists offset out of range", 0);
      return 0;
    }
    dwarf_reader table;
    uint64_t position = base_off + offset * entry;
    init_dwarf_reader(&table, ".debug_rnglists", sections->data[section_debug_rnglists], position,
                      size - position, is_bigendian, error, data);
    offset = read_dwarf_offset(&table, unit->is_dwarf64);
    // The slot holds an offset relative to base_off, so it is checked against the bytes after the
    // base before the sum is formed.
    if (offset >= size - base_off) {
      if (error != nullptr)
        error(data, "rnglists index offset out of range", 0);
      return 0;
    }
    offset += base_off;
  } else if (offset >= size) {
    if (error != nullptr)
      error(data, "rnglists offset out of range", 0);
    return 0;
  }

  dwarf_reader reader;
  init_dwarf_reader(&reader, ".debug_rnglists", sections->data[section_debug_rnglists], offset,
                    size - offset, is_bigendian, error, data);
  for (;;) {
    unsigned char code = read_dwarf_byte(&reader);
    if (reader.reported_underflow)
      return 0;
    uint64_t low, high;
    switch (code) {
    case 0: // end of list
      return 1;
    case 1: // base_addressx
      if (!address_at_index(sections, unit->addr_base, unit->addrsize, is_bigendian,
                            read_uleb(&reader), error, data, &base))
        return 0;
      continue;
    case 2: // startx_endx
      if (!address_at_index(sections, unit->addr_base, unit->addrsize, is_bigendian,
                            read_uleb(&reader), error, data, &low) ||
          !address_at_index(sections, unit->addr_base, unit->addrsize, is_bigendian,
                            read_uleb(&reader), error, data, &high))
        return 0;
      break;
    case 3: { // startx_length
      if (!address_at_index(sections, unit->addr_base, unit->addrsize, is_bigendian,
                            read_uleb(&reader), error, data, &low))
        return 0;
      high = low + read_uleb(&reader);
      break;
    }
    // With base 0x1000, the pair 0x10, 0x20 gives [0x1010, 0x1020). The base starts as the
    // caller's value and changes at codes 1 and 5, which add no range themselves.
    case 4: // offset_pair
      low = base + read_uleb(&reader);
      high = base + read_uleb(&reader);
      break;
    case 5: // base_address
      base = read_dwarf_address(&reader, unit->addrsize);
      continue;
    case 6: // start_end
      low = read_dwarf_address(&reader, unit->addrsize);
      high = read_dwarf_address(&reader, unit->addrsize);
      break;
    case 7: // start_length
      low = read_dwarf_address(&reader, unit->addrsize);
      high = low + read_uleb(&reader);
      break;
    // The operands of an unknown code have unknown sizes, so nothing after it can be read.
    default:
      report_dwarf_error(&reader, "unrecognized DW_RLE value", -1);
      return 0;
    }
    if (reader.reported_underflow)
      return 0;
    // The load address is added here and not to base, because the forms with their own start
    // address do not use base at all.
    if (!add(state, target, low + base_address, high + base_address, error, data, vector))
      return 0;
  }
}

// The counterpart for versions before 5: pairs of addresses relative to base, up to a pair of
// zeros. A low equal to the largest address is no range but sets a new base, taken from high. With
// 4-byte addresses, the pair 0xFFFFFFFF, 0x2000 followed by 0x10, 0x20 gives [0x2010, 0x2020) plus
// the load address.
static int add_debug_ranges(backtrace_state* state, const dwarf_sections* sections,
                            uintptr_t base_address, int is_bigendian, dwarf_unit* unit,
                            uint64_t base, const pc_range_attributes* attrs, add_range_function add,
                            void* target, error_callback error, void* data,
                            backtrace_vector* vector) {
  uint64_t size = sections->size[section_debug_ranges];
  if (attrs->ranges >= size) {
    if (error != nullptr)
      error(data, "ranges offset out of range", 0);
    return 0;
  }
  dwarf_reader reader;
  init_dwarf_reader(&reader, ".debug_ranges", sections->data[section_debug_ranges], attrs->ranges,
                    size - attrs->ranges, is_bigendian, error, data);
  uint64_t max_address = max_address_of_size(unit->addrsize);
  for (;;) {
    uint64_t low = read_dwarf_address(&reader, unit->addrsize);
    uint64_t high = read_dwarf_address(&reader, unit->addrsize);
    // Tested before the zero pair, so that running out of data counts as a failure and not as the
    // end of the list.
    if (reader.reported_underflow)
      return 0;
    if (low == 0 && high == 0)
      return 1;
    if (low == max_address) {
      base = high;
      continue;
    }
    if (!add(state, target, base_address + base + low, base_address + base + high, error, data,
             vector))
      return 0;
  }
}

// Turns the attributes collected for one entry into ranges. A low and high pc take precedence over
// a range list, and an entry with neither succeeds without adding anything. target and vector go
// to add untouched, so the caller decides which table is filled.
int add_pc_ranges(backtrace_state* state, const dwarf_sections* sections, uintptr_t base_address,
                  int is_bigendian, dwarf_unit* unit, uint64_t base,
                  const pc_range_attributes* attrs, add_range_function add, void* target,
                  error_callback error, void* data, backtrace_vector* vector) {
  if (attrs->have_lowpc && attrs->have_highpc) {
    uint64_t low = attrs->lowpc;
    // low is resolved first because a relative end is added to it: a low pc of 0x1000 and a length
    // of 0x100 give 0x1100.
    if (attrs->lowpc_is_addr_index && !address_at_index(sections, unit->addr_base, unit->addrsize,
                                                        is_bigendian, low, error, data, &low))
      return 0;
    uint64_t high = attrs->highpc;
    if (attrs->highpc_is_addr_index) {
      if (!address_at_index(sections, unit->addr_base, unit->addrsize, is_bigendian, high, error,
                            data, &high))
        return 0;
    } else if (attrs->highpc_is_relative) {
      high += low;
    }
    return add(state, target, low + base_address, high + base_address, error, data, vector);
  }
  if (!attrs->have_ranges)
    return 1;
  if (unit->version >= 5)
    return add_rnglists(state, sections, base_address, is_bigendian, unit, base, attrs, add, target,
                        error, data, vector);
  return add_debug_ranges(state, sections, base_address, is_bigendian, unit, base, attrs, add,
                          target, error, data, vector);
}

// Has the signature of add_range_function, with the unit as target; a null target is used for the
// closing entry. A range that continues the previous one of the same unit extends it instead of
// adding an entry.
int add_unit_range(backtrace_state* state, void* target, uint64_t low, uint64_t high,
                   error_callback error, void* data, backtrace_vector* vector) {
  return append_or_extend_range<unit_range, dwarf_unit, &unit_range::unit>(
      state, static_cast<dwarf_unit*>(target), low, high, error, data, vector);
}

// Binary search over half-open ranges of .debug_info offsets. units must be in ascending order
// without overlap, which add_dwarf_module ensures by appending them as it moves through the
// section. An offset in a skipped type unit yields null.
dwarf_unit* find_unit_by_offset(dwarf_unit* const* units, size_t count, uint64_t offset) {
  size_t lo = 0, hi = count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    dwarf_unit* unit = units[mid];
    if (offset < unit->low_offset)
      hi = mid;
    else if (offset >= unit->high_offset)
      lo = mid + 1;
    else
      return unit;
  }
  return nullptr;
}

// Scans one level of a unit's entries for the ranges the unit covers.
static int scan_unit_ranges(const module_context* ctx, dwarf_unit* unit, dwarf_reader* reader,
                            int depth, backtrace_vector* addrs) {
  // Each nesting level costs a stack frame, so corrupt data could otherwise exhaust the stack.
  if (depth > max_entry_nesting) {
    report_dwarf_error(reader, "DWARF entries nested too deeply", 0);
    return 0;
  }
  while (reader->left > 0) {
    uint64_t code = read_uleb(reader);
    if (reader->reported_underflow)
      return 0;
    // A zero code ends this list of siblings and returns to the parent's level.
    if (code == 0)
      return 1;
    const abbreviation* abbrev = find_abbreviation(&unit->abbrevs, code, ctx->error, ctx->data);
    if (abbrev == nullptr)
      return 0;
    bool is_top = abbrev->tag == 0x11 || abbrev->tag == 0x4A;
    pc_range_attributes attrs{};
    attribute_value name{}, dir{};
    name.kind = dir.kind = attribute_kind::none;
    // Unused attributes have to be decoded as well, since that is what moves the reader to the
    // next one.
    for (size_t i = 0; i < abbrev->attribute_count; ++i) {
      const attribute_spec& spec = abbrev->attributes[i];
      attribute_value value;
      if (!decode_attribute(spec.form, spec.implicit_value, reader, unit->is_dwarf64, unit->version,
                            unit->addrsize, ctx->sections, ctx->alt, &value))
        return 0;
      note_pc_range_attribute(spec.name, &value, &attrs);
      if (!is_top)
        continue;
      switch (spec.name) {
      case 0x03:
        name = value;
        break;
      case 0x1B:
        dir = value;
        break;
      // Both kinds occur, as older DWARF versions store this offset in a plain data form.
      case 0x10:
        if (value.kind == attribute_kind::unsigned_value ||
            value.kind == attribute_kind::section_offset)
          unit->lineoff = value.u.uint;
        break;
      case 0x72:
        if (value.kind == attribute_kind::section_offset)
          unit->str_offsets_base = value.u.uint;
        break;
      case 0x73:
        if (value.kind == attribute_kind::section_offset)
          unit->addr_base = value.u.uint;
        break;
      case 0x74:
        if (value.kind == attribute_kind::section_offset)
          unit->rnglists_base = value.u.uint;
        break;
      default:
        break;
      }
    }
    if (reader->reported_underflow)
      return 0;
    // Done after the attribute loop because an indexed string needs str_offsets_base, which may
    // follow the name in the same entry.
    if (is_top) {
      if (!string_of_attribute(ctx->sections, unit->is_dwarf64, ctx->is_bigendian,
                               unit->str_offsets_base, &name, ctx->error, ctx->data,
                               &unit->filename) ||
          !string_of_attribute(ctx->sections, unit->is_dwarf64, ctx->is_bigendian,
                               unit->str_offsets_base, &dir, ctx->error, ctx->data,
                               &unit->comp_dir))
        return 0;
    }
    if (is_top || abbrev->tag == 0x2E) {
      // The base of offset pairs is the entry's own low pc; an index is resolved first so
      // that the pairs land at real addresses.
      uint64_t base = attrs.lowpc;
      if (attrs.have_ranges && attrs.have_lowpc && attrs.lowpc_is_addr_index &&
          !address_at_index(ctx->sections, unit->addr_base, unit->addrsize, ctx->is_bigendian,
                            attrs.lowpc, ctx->error, ctx->data, &base))
        return 0;
      if (!add_pc_ranges(ctx->state, ctx->sections, ctx->base_address, ctx->is_bigendian, unit,
                         base, &attrs, add_unit_range, unit, ctx->error, ctx->data, addrs))
        return 0;
      // A unit that states its own ranges needs no look at its functions. Stopping in the middle
      // of the unit does no harm, as add_dwarf_module has already moved its section reader past
      // it. Without such ranges, the table is built from the subprogram entries.
      if (is_top && (attrs.have_ranges || (attrs.have_lowpc && attrs.have_highpc)))
        return 1;
    }
    // The recursive call consumes the children and their closing zero, so the loop continues with
    // the next sibling.
    if (abbrev->has_children && !scan_unit_ranges(ctx, unit, reader, depth + 1, addrs))
      return 0;
  }
  return 1;
}

// Rebuilds a sorted table in which some ranges lie inside others so that, for every
// address, the last entry starting at or before it names the innermost unit: after each
// nested range a filler entry gives the rest of the enclosing range back to its unit. The
// nesting is followed with an explicit stack, as corrupt input may nest without bound.
static int flatten_nested_unit_ranges(backtrace_state* state, const unit_range* src, size_t count,
                                      error_callback error, void* data, backtrace_vector* out) {
  struct pending {
    long enclosing; // index of the enclosing range at the outer level, -1 at the top
    long entry;     // the entry whose nested ranges are being copied
  };
  backtrace_vector stack{};
  long enclosing = -1;
  size_t pos = 0;
  // Growing out may move its storage, so the slot is filled at once and no pointer to it is kept.
  // r may refer into src because src is a separate buffer.
  auto push = [&](const unit_range& r) {
    auto* p = static_cast<unit_range*>(
        grow_backtrace_vector(state, sizeof(unit_range), error, data, out));
    if (p == nullptr)
      return false;
    *p = r;
    return true;
  };
  // After an entry and everything nested in it: fill the gap up to the next entry (or the
  // enclosing range's end) with the enclosing unit.
  auto finish_entry = [&](long entry, long outer) {
    if (outer < 0)
      return true;
    const unit_range& e = src[entry];
    const unit_range& enc = src[outer];
    const unit_range& next = src[pos]; // src[count] is the closing entry
    // A gap exists only if the enclosing range reaches beyond e and the next entry starts after
    // e's end. With A [0x1000, 0x1100) around B [0x1010, 0x1050) and D starting at 0x1060,
    // finishing B adds [0x1050, 0x1060) for A.
    if (enc.high > e.high && next.low > e.high) {
      uint64_t end = enc.high < next.low ? enc.high : next.low;
      return push(unit_range{e.high, end, enc.unit});
    }
    return true;
  };
  bool ok = true;
  for (;;) {
    if (pos < count && !(enclosing >= 0 && src[pos].low >= src[enclosing].high)) {
      long index = static_cast<long>(pos);
      if (!push(src[pos])) {
        ok = false;
        break;
      }
      ++pos;
      // In sorted order the next entry does not start earlier, so a smaller end means it lies
      // inside this one. Finishing this entry then waits until its nested entries are done. An
      // equal end does not count as nested, because nothing of the outer range remains after it.
      if (pos < count && src[pos].high < src[index].high) {
        auto* p = static_cast<pending*>(
            grow_backtrace_vector(state, sizeof(pending), error, data, &stack));
        if (p == nullptr) {
          ok = false;
          break;
        }
        *p = pending{enclosing, index};
        enclosing = index;
        continue;
      }
      if (!finish_entry(index, enclosing)) {
        ok = false;
        break;
      }
      continue;
    }
    if (stack.size == 0)
      break;
    // Popping moves the bytes back to available, so size + available remains the full allocation
    // that is released at the end.
    stack.size -= sizeof(pending);
    stack.available += sizeof(pending);
    pending top = *reinterpret_cast<pending*>(static_cast<char*>(stack.base) + stack.size);
    enclosing = top.enclosing;
    if (!finish_entry(top.entry, enclosing)) {
      ok = false;
      break;
    }
  }
  if (stack.base != nullptr)
    release_backtrace_memory(state, stack.base, stack.size + stack.available, error, data);
  // The closing entry of src lies outside count and was not copied, so a new one is added.
  if (ok)
    ok = push(unit_range{~static_cast<uint64_t>(0), ~static_cast<uint64_t>(0), nullptr});
  return ok;
}

// Releases the whole allocation, unused tail included, and resets the vector, so it can be called
// on an empty or already released one.
static void release_vector(backtrace_state* state, backtrace_vector* vector, error_callback error,
                           void* data) {
  if (vector->base != nullptr)
    release_backtrace_memory(state, vector->base, vector->size + vector->available, error, data);
  *vector = backtrace_vector{};
}

// Has to come after the module is completely filled in, since other threads may use it as soon as
// it is linked. The head pointer in state is treated like one more next link, so an empty list
// needs no special case.
static void append_module(backtrace_state* state, dwarf_module* module) {
  if (!state->threaded) {
    auto** link = reinterpret_cast<dwarf_module**>(&state->fileline_data);
    while (*link != nullptr)
      link = &(*link)->next;
    *link = module;
    return;
  }
  for (;;) {
    auto** link = reinterpret_cast<dwarf_module**>(&state->fileline_data);
    for (;;) {
      dwarf_module* next = __atomic_load_n(link, __ATOMIC_ACQUIRE);
      if (next == nullptr)
        break;
      link = &next->next;
    }
    dwarf_module* expected = nullptr;
    // The release order makes the module's fields visible to a thread that loads the link with
    // acquire. If another thread has filled this link first, the exchange fails and the walk
    // starts again from the head.
    if (__atomic_compare_exchange_n(link, &expected, module, false, __ATOMIC_RELEASE,
                                    __ATOMIC_RELAXED))
      return;
  }
}

// Reads each unit's header, abbreviations and ranges, sorts the ranges and links the finished
// module into state. On failure it returns 0, leaves both output pointers untouched and frees what
// it built. The section data is not copied, only pointed to, so it must outlive the module.
int add_dwarf_module(backtrace_state* state, uintptr_t base_address, const dwarf_sections* sections,
                     int is_bigendian, dwarf_module* altlink, error_callback error, void* data,
                     file_line_function* fileline_fn, dwarf_module** module_out) {
  module_context ctx{state,        sections,     altlink != nullptr ? &altlink->sections : nullptr,
                     base_address, is_bigendian, error,
                     data};
  backtrace_vector units_vec{};
  backtrace_vector addrs_vec{};
  const unsigned char* info = sections->data[section_debug_info];
  dwarf_reader section;
  init_dwarf_reader(&section, ".debug_info", info, 0, sections->size[section_debug_info],
                    is_bigendian, error, data);
  bool ok = true;
  while (ok && section.left > 0) {
    uint64_t unit_start = static_cast<uint64_t>(section.buf - info);
    int is_dwarf64 = 0;
    uint64_t length = read_dwarf_u32(&section);
    // This value marks 64-bit DWARF: the real length follows in 8 bytes, and offsets within the
    // unit are 8 bytes wide.
    if (length == 0xFFFFFFFF) {
      length = read_dwarf_u64(&section);
      is_dwarf64 = 1;
    }
    if (section.reported_underflow)
      break;
    dwarf_reader reader;
    size_t header_pos = static_cast<size_t>(section.buf - info);
    // The section reader moves past the unit before the unit is read, so the next round starts at
    // the right place even when a type unit is skipped or the scan stops early.
    if (!skip_dwarf_bytes(&section, length))
      break;
    init_dwarf_reader(&reader, ".debug_info", info, header_pos, length, is_bigendian, error, data);
    int version = read_dwarf_u16(&reader);
    if (reader.reported_underflow) {
      ok = false;
      break;
    }
    if (version < 2 || version > 5) {
      report_dwarf_error(&reader, "unrecognized DWARF version", -1);
      ok = false;
      break;
    }
    int unit_type = 0;
    int address_size = 0;
    // Version 5 places the address size before the abbreviation offset, earlier versions after it,
    // hence the two reads of address_size.
    if (version == 5) {
      unit_type = read_dwarf_byte(&reader);
      if (unit_type == 2 || unit_type == 6)
        continue; // type units carry no code
      address_size = read_dwarf_byte(&reader);
    }
    uint64_t abbrev_offset = read_dwarf_offset(&reader, is_dwarf64);
    if (reader.reported_underflow) {
      ok = false;
      break;
    }
    if (abbrev_offset >= sections->size[section_debug_abbrev]) {
      report_dwarf_error(&reader, "abbrev offset out of range", 0);
      ok = false;
      break;
    }
    if (version < 5)
      address_size = read_dwarf_byte(&reader);
    if (version == 5 && (unit_type == 4 || unit_type == 5))
      skip_dwarf_bytes(&reader, 8);
    if (reader.reported_underflow) {
      ok = false;
      break;
    }
    auto* unit =
        static_cast<dwarf_unit*>(allocate_backtrace_memory(state, sizeof(dwarf_unit), error, data));
    if (unit == nullptr) {
      ok = false;
      break;
    }
    std::memset(unit, 0, sizeof *unit);
    if (!read_abbreviation_table(state, abbrev_offset, sections, is_bigendian, error, data,
                                 &unit->abbrevs)) {
      release_backtrace_memory(state, unit, sizeof *unit, error, data);
      ok = false;
      break;
    }
    auto** slot = static_cast<dwarf_unit**>(
        grow_backtrace_vector(state, sizeof(dwarf_unit*), error, data, &units_vec));
    // The unit is not in units_vec yet, so the cleanup at the end would miss it. Once stored
    // there, it is released with the others.
    if (slot == nullptr) {
      free_abbreviations(state, &unit->abbrevs, error, data);
      release_backtrace_memory(state, unit, sizeof *unit, error, data);
      ok = false;
      break;
    }
    *slot = unit;
    unit->unit_data = reader.buf;
    unit->unit_data_len = reader.left;
    // Distance from the start of the unit to its first entry: 4 + 2 + 4 + 1 = 11 for a 32-bit unit
    // before version 5.
    unit->unit_data_offset = static_cast<size_t>(reader.buf - (info + unit_start));
    unit->low_offset = unit_start;
    unit->high_offset = header_pos + length;
    // The scan below decodes attributes by version, is_dwarf64 and addrsize, so these must be set
    // before it runs.
    unit->version = version;
    unit->is_dwarf64 = is_dwarf64;
    unit->addrsize = address_size;
    if (!scan_unit_ranges(&ctx, unit, &reader, 0, &addrs_vec)) {
      ok = false;
      break;
    }
  }
  if (section.reported_underflow)
    ok = false;

  dwarf_module* module = nullptr;
  // Counted before the closing entry is appended, so that entry stays last and out of the sort
  // while still being readable at index addrs_count.
  size_t addrs_count = addrs_vec.size / sizeof(unit_range);
  if (ok) {
    ok = add_unit_range(state, nullptr, ~static_cast<uint64_t>(0), ~static_cast<uint64_t>(0), error,
                        data, &addrs_vec) &&
         trim_backtrace_vector(state, &addrs_vec, error, data) &&
         trim_backtrace_vector(state, &units_vec, error, data);
  }
  if (ok) {
    auto* addrs = static_cast<unit_range*>(addrs_vec.base);
    sort_backtrace_items(addrs, addrs_count, sizeof(unit_range), compare_unit_ranges);
    for (size_t i = 0; i + 1 < addrs_count; ++i) {
      // One range strictly inside its predecessor is enough to require the rebuild, which handles
      // the whole table at once. The loop must stop after it, as addrs then points to released
      // memory.
      if (addrs[i + 1].low > addrs[i].low && addrs[i + 1].high < addrs[i].high) {
        backtrace_vector flat{};
        if (!flatten_nested_unit_ranges(state, addrs, addrs_count, error, data, &flat)) {
          release_vector(state, &flat, error, data);
          ok = false;
        } else {
          trim_backtrace_vector(state, &flat, error, data);
          release_vector(state, &addrs_vec, error, data);
          addrs_vec = flat;
          addrs_count = flat.size / sizeof(unit_range) - 1;
        }
        break;
      }
    }
  }
  if (ok) {
    module = static_cast<dwarf_module*>(
        allocate_backtrace_memory(state, sizeof(dwarf_module), error, data));
    ok = module != nullptr;
  }
  // Allocating the module is the last step that can fail, so only the units, their abbreviation
  // tables and the two vectors have to be released here.
  if (!ok) {
    auto** units = static_cast<dwarf_unit**>(units_vec.base);
    for (size_t i = 0; i < units_vec.size / sizeof(dwarf_unit*); ++i) {
      free_abbreviations(state, &units[i]->abbrevs, error, data);
      release_backtrace_memory(state, units[i], sizeof(dwarf_unit), error, data);
    }
    release_vector(state, &units_vec, error, data);
    release_vector(state, &addrs_vec, error, data);
    return 0;
  }
  // Zeroing leaves next null, which append_module relies on to find the end of the list.
  std::memset(module, 0, sizeof *module);
  module->altlink = altlink;
  module->base_address = base_address;
  module->addrs = static_cast<unit_range*>(addrs_vec.base);
  module->addrs_count = addrs_count;
  module->units = static_cast<dwarf_unit**>(units_vec.base);
  module->units_count = units_vec.size / sizeof(dwarf_unit*);
  module->sections = *sections;
  module->is_bigendian = is_bigendian;
  append_module(state, module);
  if (module_out != nullptr)
    *module_out = module;
  *fileline_fn = dwarf_describe_pc;
  return 1;
}

} // namespace backtrace
