// Reading of the executable and every module loaded beside it as 64-bit ELF: a sorted
// symbol table per module, and the module's DWARF sections, found in the file itself, in a
// separate debug file (by build id or debug link), in an alternate file, or in compressed
// mini debug info, decompressed when needed and handed to the DWARF reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <link.h>

#include "libutil/backtrace/dwarf_units.h"
#include "libutil/backtrace/state.h"

namespace backtrace {

struct elf_symbol {
  const char* name;  // into the mapped string table
  uintptr_t address; // load address added
  size_t size;
};

struct elf_symbol_table {
  elf_symbol_table* next;
  elf_symbol* symbols; // sorted by address
  size_t count;
};

// The ".opd" function-descriptor section of a 64-bit PowerPC object of the first ELF ABI.
struct function_descriptor_section {
  uint64_t address;
  const unsigned char* data;
  size_t size;
};

// Root of the system's separate debug files ("/usr/lib/debug"). Only tests point it
// elsewhere, so that they need not write below /usr.
extern const char* debug_file_directory;

int initialize_debug_info(backtrace_state* state, const char* filename, int descriptor,
                          error_callback error, void* data, file_line_function* fileline_fn);

// Reads one module from a descriptor, or from an in-memory image (descriptor -1). Returns 1,
// 0 (failed; the descriptor has been closed) or -1 (a position-independent executable:
// reading is deferred to the walk over loaded modules and the descriptor stays open).
int add_elf_module(backtrace_state* state, const char* filename, int descriptor,
                   const unsigned char* image, size_t image_size, uintptr_t base_address,
                   const function_descriptor_section* opd, error_callback error, void* data,
                   file_line_function* fileline_fn, int* found_sym, int* found_dwarf,
                   dwarf_module** module_out, int exe, int debuginfo,
                   const unsigned char* with_buildid_data, uint32_t with_buildid_size);

int visit_loaded_module(dl_phdr_info* info, size_t size, void* walk);

void lookup_elf_symbol(backtrace_state* state, uintptr_t address, symbol_callback callback,
                       error_callback error, void* data);
int compare_elf_symbols(const void* left, const void* right);

int find_debug_file_by_link(backtrace_state* state, const char* filename, const char* link,
                            error_callback error, void* data);
int try_debug_file_path(backtrace_state* state, const char* prefix, size_t prefix_len,
                        const char* middle, size_t middle_len, const char* name,
                        error_callback error, void* data);

} // namespace backtrace
