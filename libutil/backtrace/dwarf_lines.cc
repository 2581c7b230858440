// Line programs, function tables and the pc lookup of the DWARF reader.
#include "libutil/backtrace/dwarf_lines.h"

#include <cstring>

namespace backtrace {

namespace {

// Only the address of this object is used, as a mark. A unit's lines pointer has three states:
// null while the unit has not been read, this address once reading it gave no usable rows, and
// otherwise a sorted row table. The mark keeps a bad unit from being parsed again at the next
// lookup.
line_row unusable_rows_object;

// This value closes the row and function tables, so the lookups below turn away a pc equal to it
// before they search.
constexpr uint64_t all_ones = ~static_cast<uint64_t>(0);

// Specification chains are followed at most this deep; corrupt data may make them cycle.
constexpr int max_reference_depth = 64;

// Acquire here pairs with the release in store: a thread that sees a published pointer also sees
// whatever was written before it. With threaded at 0 both are plain memory accesses.
template <typename T> T load(T* place, int threaded) {
  return threaded ? __atomic_load_n(place, __ATOMIC_ACQUIRE) : *place;
}
template <typename T> void store(T* place, T value, int threaded) {
  if (threaded)
    __atomic_store_n(place, value, __ATOMIC_RELEASE);
  else
    *place = value;
}

// The block spans the used and the spare bytes, so both are added to give its size. Resetting the
// vector to empty makes a second call harmless and lets the vector be filled again.
void release_vector(backtrace_state* state, backtrace_vector* vector, error_callback error,
                    void* data) {
  if (vector->base != nullptr)
    release_backtrace_memory(state, vector->base, vector->size + vector->available, error, data);
  *vector = backtrace_vector{};
}

// dir + "/" + name in the backtrace allocator; null when out of memory.
const char* join_path(backtrace_state* state, const char* dir, const char* name,
                      error_callback error, void* data) {
  size_t dir_len = std::strlen(dir);
  size_t name_len = std::strlen(name);
  // The 2 extra bytes hold the slash and the terminator: "/src" and "a.c" need 4 + 3 + 2 = 9
  // bytes. The last memcpy copies name_len + 1 bytes and so brings the terminator along.
  auto* text =
      static_cast<char*>(allocate_backtrace_memory(state, dir_len + name_len + 2, error, data));
  if (text == nullptr)
    return nullptr;
  std::memcpy(text, dir, dir_len);
  text[dir_len] = '/';
  std::memcpy(text + dir_len + 1, name, name_len + 1);
  return text;
}

// Appends a pointer to a vector of texts.
bool push_text(backtrace_state* state, backtrace_vector* vector, const char* text,
               error_callback error, void* data) {
  // Only the pointer is stored. The text has to outlive the vector's users, whether it lies in
  // section data or came from join_path.
  auto* slot = static_cast<const char**>(
      grow_backtrace_vector(state, sizeof(const char*), error, data, vector));
  if (slot == nullptr)
    return false;
  *slot = text;
  return true;
}

} // namespace

line_row* unusable_lines_marker() {
  return &unusable_rows_object;
}

// Orders rows by pc, then by the order the line program produced them. The index tie-break makes
// the result independent of whether the sort is stable, and the lookup relies on it to take the
// last row produced for an address.
int compare_line_rows(const void* left, const void* right) {
  const auto* a = static_cast<const line_row*>(left);
  const auto* b = static_cast<const line_row*>(right);
  if (a->pc != b->pc)
    return a->pc < b->pc ? -1 : 1;
  return a->index < b->index ? -1 : a->index > b->index ? 1 : 0;
}

// Orders ranges by low address and, for equal lows, puts the wider one first, so an enclosing
// range comes before the one nested in it: [0x10, 0x40) sorts ahead of [0x10, 0x20). Names only
// settle identical ranges, with nameless entries last.
int compare_function_ranges(const void* left, const void* right) {
  const auto* a = static_cast<const function_range*>(left);
  const auto* b = static_cast<const function_range*>(right);
  if (a->low != b->low)
    return a->low < b->low ? -1 : 1;
  if (a->high != b->high)
    return a->high > b->high ? -1 : 1;
  const char* na = a->function != nullptr ? a->function->name : nullptr;
  const char* nb = b->function != nullptr ? b->function->name : nullptr;
  if (na == nullptr || nb == nullptr)
    return na == nb ? 0 : na == nullptr ? 1 : -1;
  int c = std::strcmp(na, nb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Adds one row at the address shifted by the module's load base. Returns 1 both when a row was
// added and when it was dropped as a repeat, and 0 only when the vector could not grow.
int append_line_row(backtrace_state* state, dwarf_module* module, uint64_t address,
                    const char* filename, int lineno, error_callback error, void* data,
                    backtrace_vector* rows) {
  uint64_t pc = address + module->base_address;
  size_t count = rows->size / sizeof(line_row);
  if (count > 0) {
    const line_row* last = static_cast<const line_row*>(rows->base) + count - 1;
    // File names are compared by pointer. That is enough to drop a row that repeats the previous
    // one; equal text at two addresses merely costs an extra row.
    if (last->pc == pc && last->filename == filename && last->lineno == lineno)
      return 1;
  }
  auto* row =
      static_cast<line_row*>(grow_backtrace_vector(state, sizeof(line_row), error, data, rows));
  if (row == nullptr)
    return 0;
  row->pc = pc;
  row->filename = filename;
  row->lineno = lineno;
  // The index is the row's position before sorting, which compare_line_rows needs for ties.
  row->index = static_cast<int32_t>(count);
  return 1;
}

// Frees the two pointer arrays but not the strings they point to, because line rows and function
// records go on using those strings after the header is gone. The counts must still match the
// allocated sizes when this is called; afterwards the header is empty and may be passed in again.
void free_line_header(backtrace_state* state, line_program_header* header, error_callback error,
                      void* data) {
  if (header->dirs != nullptr)
    release_backtrace_memory(state, header->dirs, header->dirs_count * sizeof(const char*), error,
                             data);
  if (header->filenames != nullptr)
    release_backtrace_memory(state, header->filenames,
                             header->filenames_count * sizeof(const char*), error, data);
  header->dirs = nullptr;
  header->filenames = nullptr;
  header->dirs_count = header->filenames_count = 0;
}

// Reads one version 5 table: a list of (content type, form) pairs, then entries that each hold one
// value per pair. It is called first for the directories and then for the files. During the first
// call dirs_count is still 0, so a directory index found there is refused; the second call
// resolves its indexes through the finished directory array.
int read_v5_path_table(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                       dwarf_reader* reader, const line_program_header* header, size_t* count,
                       const char*** texts) {
  error_callback error = reader->error;
  void* data = reader->data;
  unsigned format_count = read_dwarf_byte(reader);
  backtrace_vector formats{};
  for (unsigned i = 0; i < format_count; ++i) {
    auto* pair = static_cast<uint64_t*>(
        grow_backtrace_vector(state, 2 * sizeof(uint64_t), error, data, &formats));
    if (pair == nullptr) {
      release_vector(state, &formats, error, data);
      return 0;
    }
    pair[0] = read_uleb(reader); // content type
    pair[1] = read_uleb(reader); // form
  }
  uint64_t entries = read_uleb(reader);
  if (reader->reported_underflow) {
    release_vector(state, &formats, error, data);
    return 0;
  }
  // Pair f lies at format[2 * f] (content type) and format[2 * f + 1] (form). The pointer is null
  // when there are no pairs, and the inner loop then does not run.
  const uint64_t* format = static_cast<const uint64_t*>(formats.base);
  backtrace_vector out{};
  bool ok = true;
  for (uint64_t e = 0; ok && e < entries; ++e) {
    const char* path = nullptr;
    const char* dir = nullptr;
    for (unsigned f = 0; ok && f < format_count; ++f) {
      attribute_value value;
      // Values of unknown content types are decoded as well, since that is what moves the reader
      // on to the next value.
      if (!decode_attribute(static_cast<uint32_t>(format[2 * f + 1]), 0, reader, unit->is_dwarf64,
                            header->version, header->addrsize, &module->sections,
                            module->altlink != nullptr ? &module->altlink->sections : nullptr,
                            &value)) {
        ok = false;
        break;
      }
      switch (format[2 * f]) {
      case 1: // path
        if (!string_of_attribute(&module->sections, unit->is_dwarf64, module->is_bigendian,
                                 unit->str_offsets_base, &value, error, data, &path))
          ok = false;
        break;
      case 2: // directory index
        if (value.kind == attribute_kind::unsigned_value) {
          if (value.u.uint >= header->dirs_count) {
            report_dwarf_error(reader, "invalid directory index in line number program header", 0);
            ok = false;
          } else {
            dir = header->dirs[value.u.uint];
          }
        }
        break;
      default:
        break;
      }
    }
    if (!ok)
      break;
    // This also stops a table whose format count is 0 but whose entry count is not: its entries
    // would consume no input, and the entry count comes straight from the data.
    if (path == nullptr) {
      report_dwarf_error(reader, "missing file name in line number program header", 0);
      ok = false;
      break;
    }
    if (dir != nullptr) {
      path = join_path(state, dir, path, error, data);
      if (path == nullptr) {
        ok = false;
        break;
      }
    }
    ok = push_text(state, &out, path, error, data);
    if (reader->reported_underflow)
      ok = false;
  }
  // The format list is temporary and goes away on success and failure alike. The path array is
  // handed to the caller only on success.
  release_vector(state, &formats, error, data);
  if (!ok) {
    release_vector(state, &out, error, data);
    return 0;
  }
  trim_backtrace_vector(state, &out, error, data);
  *count = out.size / sizeof(const char*);
  *texts = static_cast<const char**>(out.base);
  return 1;
}

// The header of a line program of DWARF 2 to 4: include directories and file names.
static int read_old_path_tables(backtrace_state* state, dwarf_unit* unit, dwarf_reader* reader,
                                line_program_header* header) {
  error_callback error = reader->error;
  void* data = reader->data;
  backtrace_vector dirs{};
  // Slot 0 holds the compilation directory, so the 1-based directory numbers of these versions
  // index the array directly and 0 means the compilation directory. It may be null, which is why
  // users of dirs check the element.
  if (!push_text(state, &dirs, unit->comp_dir, error, data))
    return 0;
  while (reader->left > 0) {
    const char* text = read_dwarf_string(reader);
    if (text == nullptr) {
      release_vector(state, &dirs, error, data);
      return 0;
    }
    // An empty string ends the list.
    if (*text == '\0')
      break;
    if (!push_text(state, &dirs, text, error, data)) {
      release_vector(state, &dirs, error, data);
      return 0;
    }
  }
  trim_backtrace_vector(state, &dirs, error, data);
  // The directories go into the header before the files are read: the file loop looks them up
  // there, and if it fails the caller releases them through free_line_header.
  header->dirs_count = dirs.size / sizeof(const char*);
  header->dirs = static_cast<const char**>(dirs.base);

  backtrace_vector files{};
  // Slot 0 holds the unit's own name, which lets the 1-based file numbers of the line program
  // index the array unchanged.
  if (!push_text(state, &files, unit->filename, error, data))
    return 0;
  while (reader->left > 0) {
    const char* text = read_dwarf_string(reader);
    if (text == nullptr) {
      release_vector(state, &files, error, data);
      return 0;
    }
    if (*text == '\0')
      break;
    uint64_t dir_index = read_uleb(reader);
    read_uleb(reader); // time
    read_uleb(reader); // length
    // Absolute names are kept as they are and their directory index is not checked. For other
    // names the index must be in range; with a null directory the name stays relative.
    if (text[0] != '/') {
      if (dir_index >= header->dirs_count) {
        report_dwarf_error(reader, "invalid directory index in line number program header", 0);
        release_vector(state, &files, error, data);
        return 0;
      }
      const char* dir = header->dirs[dir_index];
      if (dir != nullptr) {
        text = join_path(state, dir, text, error, data);
        if (text == nullptr) {
          release_vector(state, &files, error, data);
          return 0;
        }
      }
    }
    if (!push_text(state, &files, text, error, data)) {
      release_vector(state, &files, error, data);
      return 0;
    }
  }
  trim_backtrace_vector(state, &files, error, data);
  header->filenames_count = files.size / sizeof(const char*);
  header->filenames = static_cast<const char**>(files.base);
  return !reader->reported_underflow;
}

// Parses the header, runs the line program and returns the rows sorted by pc. On success the
// caller owns the rows and must free the header, which load_unit_functions still needs for its
// file numbers. On failure it returns 0 with nothing left in the header to free.
int load_unit_lines(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                    line_program_header* header, error_callback error, void* data,
                    line_row** rows_out, size_t* count_out) {
  // Clearing comes first so that free_line_header finds null arrays on the failure paths that run
  // before a table was read.
  std::memset(header, 0, sizeof *header);
  const dwarf_sections* sections = &module->sections;
  size_t section_size = sections->size[section_debug_line];
  const unsigned char* start = sections->data[section_debug_line];
  if (unit->lineoff >= section_size) {
    if (error != nullptr)
      error(data, "unit line offset out of range", 0);
    return 0;
  }
  dwarf_reader section;
  init_dwarf_reader(&section, ".debug_line", start, unit->lineoff, section_size - unit->lineoff,
                    module->is_bigendian, error, data);
  int is_dwarf64 = 0;
  uint64_t length = read_dwarf_u32(&section);
  // A 32-bit length of 0xFFFFFFFF is the DWARF escape for the 64-bit format: the real length
  // follows in 8 bytes, and offsets in this header are then 8 bytes wide too.
  if (length == 0xFFFFFFFF) {
    length = read_dwarf_u64(&section);
    is_dwarf64 = 1;
  }
  if (section.reported_underflow || length > section.left) {
    skip_dwarf_bytes(&section, length);
    return 0;
  }
  // The copy is cut to this unit's length, so neither the header nor the program can read on into
  // the next unit's data.
  dwarf_reader reader = section;
  reader.left = length;

  header->version = read_dwarf_u16(&reader);
  if (reader.reported_underflow)
    return 0;
  if (header->version < 2 || header->version > 5) {
    report_dwarf_error(&reader, "unsupported line number version", -1);
    return 0;
  }
  // Before version 5 the line header carries no address size, so the unit's is used. Version 5
  // states its own, followed by the segment selector size.
  header->addrsize = unit->addrsize;
  if (header->version >= 5) {
    header->addrsize = read_dwarf_byte(&reader);
    if (read_dwarf_byte(&reader) != 0) {
      report_dwarf_error(&reader, "non-zero segment_selector_size not supported", -1);
      return 0;
    }
  }
  uint64_t header_length = read_dwarf_offset(&reader, is_dwarf64);
  if (reader.reported_underflow || header_length > reader.left) {
    skip_dwarf_bytes(&reader, header_length);
    return 0;
  }
  // The program starts where header_length says, not where table parsing happens to stop, so extra
  // header data is skipped. The other reader is limited to the header and cannot stray into the
  // opcodes.
  dwarf_reader program = reader;
  skip_dwarf_bytes(&program, header_length);
  reader.left = header_length;

  header->min_insn_len = read_dwarf_byte(&reader);
  // The field exists from version 4 on. For older versions 1 makes op_index stay 0 in the
  // arithmetic below.
  header->max_ops_per_insn = header->version >= 4 ? read_dwarf_byte(&reader) : 1;
  read_dwarf_byte(&reader); // default is_stmt
  header->line_base = static_cast<signed char>(read_dwarf_byte(&reader));
  header->line_range = read_dwarf_byte(&reader);
  header->opcode_base = read_dwarf_byte(&reader);
  // This points into the section data and is not owned by the header. The operand count of opcode
  // n is at index n - 1, which is why opcode_base - 1 bytes are skipped.
  header->opcode_lengths = reader.buf;
  if (header->opcode_base > 0)
    skip_dwarf_bytes(&reader, header->opcode_base - 1);
  if (reader.reported_underflow)
    return 0;
  // The program divides by both; a header with either at 0 makes the unit unusable.
  if (header->line_range == 0 || header->max_ops_per_insn == 0) {
    report_dwarf_error(&reader, "zero line_range or maximum_operations_per_instruction", 0);
    return 0;
  }

  if (header->version < 5) {
    if (!read_old_path_tables(state, unit, &reader, header)) {
      free_line_header(state, header, error, data);
      return 0;
    }
  } else if (!read_v5_path_table(state, module, unit, &reader, header, &header->dirs_count,
                                 &header->dirs) ||
             !read_v5_path_table(state, module, unit, &reader, header, &header->filenames_count,
                                 &header->filenames)) {
    free_line_header(state, header, error, data);
    return 0;
  }

  // The file register starts at 1, so entry 1 is the initial file. With fewer than two entries an
  // empty name stands in, and a program that never sets a file still has a non-null name.
  const char* reset_filename = header->filenames_count >= 2 ? header->filenames[1] : "";
  uint64_t address = 0;
  uint64_t op_index = 0;
  uint32_t line = 1;
  const char* filename = reset_filename;
  backtrace_vector rows{};
  bool ok = true;
  // Moves by operations, not bytes. With min_insn_len 16, max_ops_per_insn 3 and op_index 2, an
  // advance of 2 gives 4 operations: the address grows by 16 * (4 / 3) = 16 and op_index becomes 4
  // % 3 = 1. The address must be computed first because it uses the old op_index.
  auto advance = [&](uint64_t operation_advance) {
    address += header->min_insn_len * ((op_index + operation_advance) / header->max_ops_per_insn);
    op_index = (op_index + operation_advance) % header->max_ops_per_insn;
  };
  auto add_row = [&]() {
    return append_line_row(state, module, address, filename, static_cast<int32_t>(line), error,
                           data, &rows) != 0;
  };
  while (ok && program.left > 0) {
    unsigned opcode = read_dwarf_byte(&program);
    // Special opcodes are tested first, since opcode_base decides where they begin. With a base of
    // 10, opcodes 10 to 12 are special and do not reach their cases in the switch.
    if (opcode >= header->opcode_base) {
      unsigned adjusted = opcode - header->opcode_base;
      advance(adjusted / header->line_range);
      // One byte moves both address and line. With opcode_base 13, line_base -5 and line_range 14,
      // opcode 75 gives adjusted 62: an advance of 62 / 14 = 4 and a line change of -5 + 62 % 14 =
      // 1. The negative base works through unsigned wraparound.
      line += static_cast<uint32_t>(header->line_base) + adjusted % header->line_range;
      ok = add_row();
      continue;
    }
    switch (opcode) {
    case 0: { // extended
      uint64_t len = read_uleb(&program);
      if (program.reported_underflow || len == 0) {
        // A zero length is accepted as an empty instruction; running out of data is not.
        ok = len == 0 && !program.reported_underflow;
        break;
      }
      unsigned sub = read_dwarf_byte(&program);
      switch (sub) {
      case 1: // end of sequence
        // The registers return to their starting values for the next sequence. No row is added
        // here.
        address = 0;
        op_index = 0;
        filename = reset_filename;
        line = 1;
        break;
      case 2: // set address
        address = read_dwarf_address(&program, header->addrsize);
        break;
      case 3: { // define file
        // The name is used as the current file at once and is not added to the header's file
        // array, so a later set file opcode cannot select it by number.
        const char* text = read_dwarf_string(&program);
        uint64_t dir_index = read_uleb(&program);
        read_uleb(&program);
        read_uleb(&program);
        if (text == nullptr) {
          ok = false;
          break;
        }
        if (text[0] == '/') {
          filename = text;
        } else if (dir_index >= header->dirs_count) {
          report_dwarf_error(&program, "invalid directory index in line number program", 0);
          ok = false;
        } else if (header->dirs[dir_index] == nullptr) {
          filename = text;
        } else {
          filename = join_path(state, header->dirs[dir_index], text, error, data);
          ok = filename != nullptr;
        }
        break;
      }
      case 4: // set discriminator
        read_uleb(&program);
        break;
      default:
        // The length counts the sub-opcode byte already read, hence len - 1.
        skip_dwarf_bytes(&program, len - 1);
        break;
      }
      break;
    }
    case 1: // copy
      ok = add_row();
      break;
    case 2: // advance pc
      advance(read_uleb(&program));
      break;
    case 3: // advance line
      line += static_cast<uint32_t>(read_sleb(&program));
      break;
    case 4: { // set file
      uint64_t index = read_uleb(&program);
      if (program.reported_underflow)
        break;
      // The check comes after the underflow test above so that a truncated operand is not also
      // reported as a bad file number. That early break still ends the program, through the test
      // after the switch.
      if (index >= header->filenames_count) {
        report_dwarf_error(&program, "invalid file number in line number program", 0);
        ok = false;
      } else {
        filename = header->filenames[index];
      }
      break;
    }
    case 5:  // set column
    case 12: // set ISA
      read_uleb(&program);
      break;
    case 6:
    case 7:
    case 10:
    case 11:
      break;
    case 8: // constant add pc
      // This is the address step of special opcode 255 without its line change or row. With
      // opcode_base 13 and line_range 14 it advances by 242 / 14 = 17 operations.
      advance((255 - header->opcode_base) / header->line_range);
      break;
    case 9: // fixed advance pc
      // The operand is added as plain bytes and is not scaled by min_insn_len.
      address += read_dwarf_u16(&program);
      op_index = 0;
      break;
    default:
      // The header's length table gives the number of operands of an unknown standard opcode, so
      // it can be passed over. The index is in range because opcode is at least 1 here and below
      // opcode_base.
      for (unsigned i = 0; i < header->opcode_lengths[opcode - 1]; ++i)
        read_uleb(&program);
      break;
    }
    if (program.reported_underflow)
      ok = false;
  }
  size_t count = rows.size / sizeof(line_row);
  // A program that produced no rows counts as a failure, so the caller marks the unit unusable and
  // can try another unit that covers the pc.
  if (!ok || count == 0) {
    release_vector(state, &rows, error, data);
    free_line_header(state, header, error, data);
    return 0;
  }
  // The closing row gives the last real row an upper bound. It is left out of count and of the
  // sort, and stays behind the real rows.
  auto* closing =
      static_cast<line_row*>(grow_backtrace_vector(state, sizeof(line_row), error, data, &rows));
  if (closing == nullptr) {
    release_vector(state, &rows, error, data);
    free_line_header(state, header, error, data);
    return 0;
  }
  closing->pc = all_ones;
  closing->filename = nullptr;
  closing->lineno = 0;
  closing->index = -1;
  trim_backtrace_vector(state, &rows, error, data);
  auto* table = static_cast<line_row*>(rows.base);
  sort_backtrace_items(table, count, sizeof(line_row), compare_line_rows);
  *rows_out = table;
  *count_out = count;
  return 1;
}

// Matches the callback form add_pc_ranges expects. The target has to be a function_info, as it is
// in scan_function_entries; the cast does not check it.
int add_function_pc_range(backtrace_state* state, void* target, uint64_t low, uint64_t high,
                          error_callback error, void* data, backtrace_vector* vector) {
  return append_or_extend_range<function_range, function_info, &function_range::function>(
      state, static_cast<function_info*>(target), low, high, error, data, vector);
}

static const dwarf_sections* alt_sections(const dwarf_module* module) {
  return module->altlink != nullptr ? &module->altlink->sections : nullptr;
}

// Finds a name for the entry at a unit-relative offset. A linkage name wins at once, then a name
// reached through attribute 0x47, then the entry's own plain name. It returns null when there is
// none, and also when an attribute cannot be decoded, even if a name was already kept.
const char* name_of_referenced_entry(dwarf_module* module, dwarf_unit* unit, uint64_t offset,
                                     error_callback error, void* data, int depth) {
  // Offsets count from the start of the unit, so those inside the unit header are refused. With
  // unit_data_offset 11 and unit_data_len 100, offsets 11 to 110 pass. Testing the lower bound
  // first keeps the subtraction from wrapping.
  if (offset < unit->unit_data_offset || offset - unit->unit_data_offset >= unit->unit_data_len) {
    if (error != nullptr)
      error(data, "abstract origin or specification out of range", 0);
    return nullptr;
  }
  if (depth > max_reference_depth)
    return nullptr;
  size_t skip = static_cast<size_t>(offset - unit->unit_data_offset);
  dwarf_reader reader;
  // low_offset turns the unit-relative offset into a section offset, and the length is what
  // remains of the unit after it, so decoding stops at the unit's end.
  init_dwarf_reader(&reader, ".debug_info", module->sections.data[section_debug_info],
                    static_cast<size_t>(unit->low_offset + offset), unit->unit_data_len - skip,
                    module->is_bigendian, error, data);
  uint64_t code = read_uleb(&reader);
  if (code == 0) {
    if (error != nullptr)
      error(data, "invalid abstract origin or specification", 0);
    return nullptr;
  }
  const abbreviation* abbrev = find_abbreviation(&unit->abbrevs, code, error, data);
  if (abbrev == nullptr)
    return nullptr;
  const char* kept = nullptr;
  for (size_t i = 0; i < abbrev->attribute_count; ++i) {
    const attribute_spec& spec = abbrev->attributes[i];
    attribute_value value;
    if (!decode_attribute(spec.form, spec.implicit_value, &reader, unit->is_dwarf64, unit->version,
                          unit->addrsize, &module->sections, alt_sections(module), &value))
      return nullptr;
    switch (spec.name) {
    case 0x6E:
    case 0x2007: {
      const char* text = nullptr;
      if (string_of_attribute(&module->sections, unit->is_dwarf64, module->is_bigendian,
                              unit->str_offsets_base, &value, error, data, &text) &&
          text != nullptr)
        return text;
      break;
    }
    case 0x03:
      // A name already taken from a reference is not replaced. Together with the overwrite in case
      // 0x47 this makes the outcome the same whichever attribute comes first.
      if (kept == nullptr) {
        const char* text = nullptr;
        if (!string_of_attribute(&module->sections, unit->is_dwarf64, module->is_bigendian,
                                 unit->str_offsets_base, &value, error, data, &text))
          return nullptr;
        kept = text;
      }
      break;
    case 0x47: {
      if (value.kind != attribute_kind::unit_reference &&
          value.kind != attribute_kind::unsigned_value)
        break;
      const char* text =
          name_of_referenced_entry(module, unit, value.u.uint, error, data, depth + 1);
      if (text != nullptr)
        kept = text;
      break;
    }
    default:
      break;
    }
  }
  return kept;
}

// Picks the module and unit a reference points into, then lets name_of_referenced_entry read the
// name there. Null means no name was found, and the caller then keeps the one it has.
const char* name_from_reference_attribute(dwarf_module* module, dwarf_unit* unit,
                                          uint32_t attribute, const attribute_value* value,
                                          error_callback error, void* data) {
  if (attribute != 0x31 && attribute != 0x47)
    return nullptr;
  switch (value->kind) {
  case attribute_kind::info_reference: {
    dwarf_unit* target = find_unit_by_offset(module->units, module->units_count, value->u.uint);
    if (target == nullptr)
      return nullptr;
    // The reference counts from the start of the section while the callee wants an offset within
    // the unit. With a unit at 0x500, a reference to 0x540 becomes 0x40.
    return name_of_referenced_entry(module, target, value->u.uint - target->low_offset, error, data,
                                    0);
  }
  case attribute_kind::alt_info_reference: {
    dwarf_module* alt = module->altlink;
    if (alt == nullptr)
      return nullptr;
    dwarf_unit* target = find_unit_by_offset(alt->units, alt->units_count, value->u.uint);
    if (target == nullptr)
      return nullptr;
    // The alternate module is passed on, so entries and strings are read from its sections and not
    // from those of the referring module.
    return name_of_referenced_entry(alt, target, value->u.uint - target->low_offset, error, data,
                                    0);
  }
  case attribute_kind::unit_reference:
  case attribute_kind::unsigned_value:
    return name_of_referenced_entry(module, unit, value->u.uint, error, data, 0);
  default:
    return nullptr;
  }
}

// Adds the closing entry, takes the table out of the vector and sorts the n real ranges. With
// detach the vector remains in use for later units; without it the vector's block itself becomes
// the table and the vector must not be used again.
static int finish_function_table(backtrace_state* state, backtrace_vector* vector,
                                 error_callback error, void* data, bool detach,
                                 function_range** table, size_t* count) {
  size_t n = vector->size / sizeof(function_range);
  auto* closing = static_cast<function_range*>(
      grow_backtrace_vector(state, sizeof(function_range), error, data, vector));
  if (closing == nullptr)
    return 0;
  // The closing entry is outside n, so neither the sort nor a search limited to count reaches it.
  // Its null function must not be followed.
  closing->low = closing->high = all_ones;
  closing->function = nullptr;
  function_range* base;
  if (detach) {
    base = static_cast<function_range*>(detach_backtrace_vector(state, vector));
  } else {
    trim_backtrace_vector(state, vector, error, data);
    base = static_cast<function_range*>(vector->base);
  }
  sort_backtrace_items(base, n, sizeof(function_range), compare_function_ranges);
  *table = base;
  *count = n;
  return 1;
}

// Reads one list of sibling entries and recurses for children, all through the same reader, so a
// child scan must end exactly where the next sibling starts. Ranges of inlined calls go to
// inlined, those of other functions to functions. Returns 1 at the end of the list or of the data,
// 0 on failure.
int scan_function_entries(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                          uint64_t base, dwarf_reader* reader, const line_program_header* header,
                          error_callback error, void* data, backtrace_vector* functions,
                          backtrace_vector* inlined, int depth) {
  // Nesting depth comes from the data and each level uses stack, so it is bounded here.
  if (depth > max_entry_nesting) {
    report_dwarf_error(reader, "DWARF entries nested too deeply", 0);
    return 0;
  }
  while (reader->left > 0) {
    uint64_t code = read_uleb(reader);
    if (reader->reported_underflow)
      return 0;
    // Code 0 closes a list of siblings and returns control to the parent's level.
    if (code == 0)
      return 1;
    const abbreviation* abbrev = find_abbreviation(&unit->abbrevs, code, error, data);
    if (abbrev == nullptr)
      return 0;
    bool is_function = abbrev->tag == 0x03 || abbrev->tag == 0x1D || abbrev->tag == 0x2E;
    bool is_unit = abbrev->tag == 0x11 || abbrev->tag == 0x4A;
    function_info* function = nullptr;
    if (is_function) {
      function = static_cast<function_info*>(
          allocate_backtrace_memory(state, sizeof(function_info), error, data));
      if (function == nullptr)
        return 0;
      // Zeroing matters: a null name means none was found yet, and a zero function_addrs_count
      // means that nothing was inlined.
      std::memset(function, 0, sizeof *function);
    }
    pc_range_attributes attrs{};
    bool have_linkage_name = false;
    for (size_t i = 0; i < abbrev->attribute_count; ++i) {
      const attribute_spec& spec = abbrev->attributes[i];
      attribute_value value;
      if (!decode_attribute(spec.form, spec.implicit_value, reader, unit->is_dwarf64, unit->version,
                            unit->addrsize, &module->sections, alt_sections(module), &value))
        return 0;
      if (is_unit && spec.name == 0x11) {
        if (value.kind == attribute_kind::address) {
          // The unit's low address becomes the base for the ranges below it. base is passed by
          // value, so the new one holds for the rest of this level and for its children but does
          // not leak back to the caller.
          base = value.u.uint;
        } else if (value.kind == attribute_kind::address_index &&
                   !address_at_index(&module->sections, unit->addr_base, unit->addrsize,
                                     module->is_bigendian, value.u.uint, error, data, &base)) {
          return 0;
        }
      }
      // Attributes of other entries are still decoded above, because that is the only way to reach
      // the next entry.
      if (function == nullptr)
        continue;
      switch (spec.name) {
      case 0x03:
        // The plain name fills an empty slot only. A referenced name replaces it, and a linkage
        // name replaces both and then blocks later references, so the order of attributes does not
        // change the choice.
        if (function->name == nullptr &&
            !string_of_attribute(&module->sections, unit->is_dwarf64, module->is_bigendian,
                                 unit->str_offsets_base, &value, error, data, &function->name))
          return 0;
        break;
      case 0x31:
      case 0x47:
        if (!have_linkage_name) {
          const char* name =
              name_from_reference_attribute(module, unit, spec.name, &value, error, data);
          if (name != nullptr)
            function->name = name;
        }
        break;
      case 0x6E:
      case 0x2007: {
        const char* name = nullptr;
        if (!string_of_attribute(&module->sections, unit->is_dwarf64, module->is_bigendian,
                                 unit->str_offsets_base, &value, error, data, &name))
          return 0;
        if (name != nullptr) {
          function->name = name;
          have_linkage_name = true;
        }
        break;
      }
      case 0x58: // call file
        if (value.kind == attribute_kind::unsigned_value) {
          // File numbers refer to the unit's line header, so its file array must still be alive
          // during the scan. The name pointer is kept and outlives the array.
          if (value.u.uint >= header->filenames_count) {
            if (error != nullptr)
              error(data, "invalid file number in DW_AT_call_file attribute", 0);
            return 0;
          }
          function->caller_filename = header->filenames[value.u.uint];
        }
        break;
      case 0x59: // call line
        if (value.kind == attribute_kind::unsigned_value)
          function->caller_lineno = static_cast<int32_t>(value.u.uint);
        break;
      default:
        note_pc_range_attribute(spec.name, &value, &attrs);
        break;
      }
    }
    if (reader->reported_underflow)
      return 0;
    // A function without a name or a complete range cannot help a lookup. Dropping it does not
    // drop its children: they are scanned with this level's vectors, so calls inlined below it are
    // attached to the nearest kept function above.
    if (function != nullptr && (function->name == nullptr ||
                                !(attrs.have_ranges || (attrs.have_lowpc && attrs.have_highpc)))) {
      release_backtrace_memory(state, function, sizeof *function, error, data);
      function = nullptr;
    }
    if (function != nullptr &&
        !add_pc_ranges(state, &module->sections, module->base_address, module->is_bigendian, unit,
                       base, &attrs, add_function_pc_range, function, error, data,
                       abbrev->tag == 0x1D ? inlined : functions))
      return 0;
    if (!abbrev->has_children)
      continue;
    if (function == nullptr) {
      if (!scan_function_entries(state, module, unit, base, reader, header, error, data, functions,
                                 inlined, depth + 1))
        return 0;
      continue;
    }
    // Inlined calls under this function gather in their own vector and become its table, which
    // builds the tree report_inline_chain walks. functions is passed on unchanged, so an ordinary
    // function nested here still lands in the unit's table.
    backtrace_vector calls{};
    if (!scan_function_entries(state, module, unit, base, reader, header, error, data, functions,
                               &calls, depth + 1))
      return 0;
    if (calls.size > 0 &&
        !finish_function_table(state, &calls, error, data, false, &function->function_addrs,
                               &function->function_addrs_count))
      return 0;
  }
  return 1;
}

// Fills the unit's function table, or leaves it empty. There is no status because a failure is not
// fatal: the line rows still give file and line, just without function names.
void load_unit_functions(backtrace_state* state, dwarf_module* module, dwarf_unit* unit,
                         const line_program_header* header, error_callback error, void* data,
                         function_range** table, size_t* count) {
  *table = nullptr;
  *count = 0;
  dwarf_reader reader;
  init_dwarf_reader(
      &reader, ".debug_info", module->sections.data[section_debug_info],
      static_cast<size_t>(unit->unit_data - module->sections.data[section_debug_info]),
      unit->unit_data_len, module->is_bigendian, error, data);
  backtrace_vector local{};
  // With threads, a local vector keeps concurrent lookups from writing to the module's shared one.
  // Without them the shared vector is reused, so its spare space serves the next unit.
  backtrace_vector* vector = state->threaded ? &local : &module->fvec;
  vector->size = 0;
  // The same vector serves for both kinds, so an inlined call with no kept function above it goes
  // into the unit's own table. The base is 0 until the unit entry supplies one.
  if (scan_function_entries(state, module, unit, 0, &reader, header, error, data, vector, vector,
                            0) &&
      vector->size > 0) {
    if (finish_function_table(state, vector, error, data, !state->threaded, table, count))
      return;
  }
  // Failure: drop what was gathered, keep the vector for the next unit.
  if (state->threaded) {
    release_vector(state, &local, error, data);
  } else {
    // The gathered bytes count as spare again, so the capacity stays right and no memory is given
    // back.
    module->fvec.available += module->fvec.size;
    module->fvec.size = 0;
  }
  *table = nullptr;
  *count = 0;
}

// Reports the calls inlined at pc from the innermost outwards. If g is inlined into f and f into
// main, the recursion reports g at the row's position, then f at the place where it calls g. It
// leaves filename and lineno at the place where main calls f, for the caller to report main. A
// non-zero callback result stops the walk and is passed up.
int report_inline_chain(uintptr_t pc, function_info* function, frame_callback callback, void* data,
                        const char** filename, int* lineno) {
  if (function->function_addrs_count == 0 || pc == all_ones)
    return 0;
  long index = find_range_entry(function->function_addrs, function->function_addrs_count, pc);
  if (index < 0)
    return 0;
  function_info* inlined = function->function_addrs[index].function;
  int result = report_inline_chain(pc, inlined, callback, data, filename, lineno);
  if (result != 0)
    return result;
  result = callback(data, pc, *filename, *lineno, inlined->name);
  if (result != 0)
    return result;
  *filename = inlined->caller_filename;
  *lineno = inlined->caller_lineno;
  return 0;
}

// The unit's name made absolute with its compilation directory, computed once.
static const char* absolute_unit_name(backtrace_state* state, dwarf_unit* unit,
                                      error_callback error, void* data, bool* failed) {
  *failed = false;
  // A name already worked out is reused, which also avoids allocating the joined path again.
  // failed separates running out of memory from a unit that simply has no name, since both return
  // null.
  if (unit->abs_filename != nullptr)
    return unit->abs_filename;
  const char* name = unit->filename;
  if (name != nullptr && name[0] != '/' && unit->comp_dir != nullptr) {
    name = join_path(state, unit->comp_dir, name, error, data);
    if (name == nullptr) {
      *failed = true;
      return nullptr;
    }
  }
  unit->abs_filename = name;
  return name;
}

// Looks the pc up in one module and reads the covering unit's tables on first use. found at 0
// sends the caller on to the next module; at 1 the callback has been called and the return value
// is its result.
int describe_pc_in_module(backtrace_state* state, dwarf_module* module, uintptr_t pc,
                          frame_callback callback, error_callback error, void* data, int* found) {
  int threaded = state->threaded;
  bool read_here = false;
  for (;;) {
    *found = 1;
    if (module->addrs_count == 0 || pc == all_ones) {
      *found = 0;
      return 0;
    }
    long index = find_range_entry(module->addrs, module->addrs_count, pc);
    if (index < 0) {
      *found = 0;
      return 0;
    }
    // Ranges may overlap, so when the chosen unit is known to be unusable the search steps back to
    // earlier entries as long as they also cover pc. If none is usable, the last one reached is
    // kept.
    while (load(&module->addrs[index].unit->lines, threaded) == unusable_lines_marker() &&
           index > 0 && module->addrs[index - 1].low <= pc && pc < module->addrs[index - 1].high)
      --index;
    dwarf_unit* unit = module->addrs[index].unit;
    line_row* rows = load(&unit->lines, threaded);
    if (rows == nullptr) {
      line_program_header header;
      size_t count = 0;
      read_here = true;
      if (load_unit_lines(state, module, unit, &header, error, data, &rows, &count)) {
        function_range* functions = nullptr;
        size_t function_count = 0;
        load_unit_functions(state, module, unit, &header, error, data, &functions, &function_count);
        free_line_header(state, &header, error, data);
        store(&unit->lines_count, count, threaded);
        store(&unit->function_addrs, functions, threaded);
        store(&unit->function_addrs_count, function_count, threaded);
        // lines is stored last because readers test it first: once it is non-null, the counts and
        // function table stored before it are visible. Moving it up would let another thread use a
        // row table with a count not yet set.
        store(&unit->lines, rows, threaded);
      } else {
        rows = unusable_lines_marker();
        store(&unit->lines, rows, threaded);
      }
    }
    if (rows == unusable_lines_marker()) {
      // The unit was only just marked, so the search starts over and the backward walk can now
      // step past it. Clearing read_here ends the loop: a pass that reads no new unit and still
      // meets the mark reports the bare pc.
      if (read_here) {
        read_here = false;
        continue; // another unit covering pc may answer
      }
      return callback(data, pc, nullptr, 0, nullptr);
    }
    size_t count = unit->lines_count;
    // The row with row.pc <= pc < next.pc; among equal addresses the last one produced.
    size_t lo = 0, hi = count;
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (rows[mid].pc <= pc)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == 0) {
      bool failed;
      const char* name = absolute_unit_name(state, unit, error, data, &failed);
      if (failed) {
        *found = 0;
        return 0;
      }
      return callback(data, pc, name, 0, nullptr);
    }
    const line_row* row = &rows[lo - 1];
    const char* filename = row->filename;
    int lineno = row->lineno;
    if (unit->function_addrs_count == 0)
      return callback(data, pc, filename, lineno, nullptr);
    long fn = find_range_entry(unit->function_addrs, unit->function_addrs_count, pc);
    if (fn < 0)
      return callback(data, pc, filename, lineno, nullptr);
    function_info* function = unit->function_addrs[fn].function;
    // The inlined calls are reported first and move filename and lineno out to the call site in
    // this function, which the last callback then uses. With nothing inlined at pc, both still
    // come from the row.
    int result = report_inline_chain(pc, function, callback, data, &filename, &lineno);
    if (result != 0)
      return result;
    return callback(data, pc, filename, lineno, function->name);
  }
}

// Tries the modules in list order until one covers the pc or a callback returns non-zero. If none
// does, the callback still runs once with no file, line or function, so the frame is not lost.
int dwarf_describe_pc(backtrace_state* state, uintptr_t pc, frame_callback callback,
                      error_callback error, void* data) {
  auto* module = load(reinterpret_cast<dwarf_module**>(&state->fileline_data), state->threaded);
  for (; module != nullptr; module = load(&module->next, state->threaded)) {
    int found = 0;
    int result = describe_pc_in_module(state, module, pc, callback, error, data, &found);
    if (found || result != 0)
      return result;
  }
  return callback(data, pc, nullptr, 0, nullptr);
}

} // namespace backtrace
