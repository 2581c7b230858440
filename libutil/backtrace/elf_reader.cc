// ELF reading for the backtrace library. Every offset and size taken from a file header is
// checked against the file's size before it is mapped: a view past the end of a file would
// fault (SIGBUS) on first touch, so a truncated or corrupt file is reported instead.
#include "libutil/backtrace/elf_reader.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libutil/backtrace/decompress.h"
#include "libutil/backtrace/dwarf_lines.h"
#include "libutil/backtrace/memory.h"

namespace backtrace {

// Root of the tree that holds separate debug files. It is read on each lookup by
// find_debug_file_by_link and open_debug_file_by_build_id, neither of which needs a trailing
// slash: both add their own.
const char* debug_file_directory = "/usr/lib/debug";

namespace {

// Not in every C library's <elf.h> yet.
constexpr uint32_t elf_compress_zstd = 2;

// Indexed by the same section numbers as dwarf_sections, because add_elf_module copies slot j
// straight into dwarf.data[j]. The order here must therefore follow the section enumeration. The
// leading dot matters too: the ".z" match skips it with + 1.
const char* const debug_section_names[section_count] = {
    ".debug_info", ".debug_line",        ".debug_abbrev",   ".debug_ranges",  ".debug_str",
    ".debug_addr", ".debug_str_offsets", ".debug_line_str", ".debug_rnglists"};

// Where one debug section lies. offset and size come from the section header; data is filled in
// once the contents are mapped. After decompression, data and size describe the unpacked copy
// while offset still refers to the file. A size of 0 means the section is absent.
struct debug_section_slot {
  uint64_t offset;
  uint64_t size;
  const unsigned char* data;
  int compressed;
};

// The walk over loaded modules.
struct module_walk {
  backtrace_state* state;
  error_callback error;
  void* data;
  // Overwritten by each module that yields DWARF, so after the walk it holds the reader of the
  // last such module.
  file_line_function* fileline_fn;
  // Shared by all modules and reset by each add_elf_module call on a module, so after the walk it
  // does not tell whether an earlier module had symbols. initialize_debug_info looks at the symbol
  // list for that.
  int* found_sym;
  int* found_dwarf;
  const char* exe_filename;
  int exe_descriptor; // deferred executable, else -1
};

// Resetting the view makes a second release a no-op. The cleanup in add_elf_module depends on
// this, since it releases every view whether or not it was mapped or already released.
void release_view(backtrace_state* state, file_view* view, error_callback error, void* data) {
  if (view->release)
    unmap_file_view(state, view, error, data);
  *view = file_view{};
}

// The size is compared with what remains after offset, because offset + size could wrap. With
// offset 0xFFFFFFFFFFFFFF00 and size 0x200 the sum would be 0x100 and look valid; here the first
// comparison already rejects it.
bool region_in_file(uint64_t offset, uint64_t size, uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

void report_corrupt(error_callback error, void* data) {
  if (error != nullptr)
    error(data, "executable file is truncated or corrupt", 0);
}

// A text that ends inside [text, end), else null.
const char* bounded_text(const unsigned char* text, size_t length) {
  // The terminator must be found before the end of the section. Without that, a later strlen or
  // strcmp on the text would run past the mapped bytes.
  if (length == 0 || std::memchr(text, 0, length) == nullptr)
    return nullptr;
  return reinterpret_cast<const char*>(text);
}

// Adds the table at the tail of the list that lookup_elf_symbol walks. The table must be complete
// beforehand: in threaded mode another thread may read it as soon as it is linked.
void append_symbol_table(backtrace_state* state, elf_symbol_table* table) {
  auto** link = reinterpret_cast<elf_symbol_table**>(&state->syminfo_data);
  if (!state->threaded) {
    while (*link != nullptr)
      link = &(*link)->next;
    *link = table;
    return;
  }
  // Each pass walks to the tail from the head. If another thread links its table there first, the
  // exchange fails and the walk starts again, so neither table is lost.
  for (;;) {
    link = reinterpret_cast<elf_symbol_table**>(&state->syminfo_data);
    for (;;) {
      elf_symbol_table* next = __atomic_load_n(link, __ATOMIC_ACQUIRE);
      if (next == nullptr)
        break;
      link = &next->next;
    }
    elf_symbol_table* expected = nullptr;
    // The release order publishes the table's fields and symbols along with the pointer. It pairs
    // with the acquire loads here and in lookup_elf_symbol.
    if (__atomic_compare_exchange_n(link, &expected, table, false, __ATOMIC_RELEASE,
                                    __ATOMIC_RELAXED))
      return;
  }
}

// CRC-32 of a whole file; returns false after reporting when it cannot be read.
bool file_crc32(backtrace_state* state, int descriptor, error_callback error, void* data,
                uint32_t* crc) {
  struct stat st;
  if (fstat(descriptor, &st) < 0) {
    if (error != nullptr)
      error(data, "fstat", errno);
    return false;
  }
  *crc = 0;
  // An empty file has nothing to map and counts as checksum 0. The caller compares only non-zero
  // checksums, so an empty candidate does not match.
  if (st.st_size <= 0)
    return true;
  file_view view{};
  if (!map_file_view(state, descriptor, 0, static_cast<uint64_t>(st.st_size), error, data, &view))
    return false;
  *crc =
      update_crc32(static_cast<const unsigned char*>(view.data), static_cast<size_t>(st.st_size));
  release_view(state, &view, error, data);
  return true;
}

} // namespace

// Orders by start address only, as the binary search in lookup_elf_symbol needs. Symbols with the
// same address compare equal, so their order among themselves is not defined.
int compare_elf_symbols(const void* left, const void* right) {
  const auto* a = static_cast<const elf_symbol*>(left);
  const auto* b = static_cast<const elf_symbol*>(right);
  return a->address < b->address ? -1 : a->address > b->address ? 1 : 0;
}

// Searches the modules' tables in the order they were added and stops at the first hit. The
// callback runs exactly once per call, with a null name when no table covers the address.
void lookup_elf_symbol(backtrace_state* state, uintptr_t address, symbol_callback callback,
                       error_callback, void* data) {
  auto* table = state->threaded
                    ? __atomic_load_n(reinterpret_cast<elf_symbol_table**>(&state->syminfo_data),
                                      __ATOMIC_ACQUIRE)
                    : static_cast<elf_symbol_table*>(state->syminfo_data);
  for (; table != nullptr;
       table = state->threaded ? __atomic_load_n(&table->next, __ATOMIC_ACQUIRE) : table->next) {
    // A symbol covers [address, address + size): one at 0x1000 with size 0x20 matches 0x1000 to
    // 0x101f. A symbol of size 0 covers nothing and is passed over. An empty table leaves lo equal
    // to hi and falls through to the next one.
    size_t lo = 0, hi = table->count;
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      const elf_symbol& symbol = table->symbols[mid];
      if (address < symbol.address)
        hi = mid;
      else if (address >= symbol.address + symbol.size)
        lo = mid + 1;
      else {
        callback(data, address, symbol.name, symbol.address, symbol.size);
        return;
      }
    }
  }
  callback(data, address, nullptr, 0, 0);
}

// Tries to open prefix + middle + name. The first two come with lengths and need no terminator, so
// a caller can pass the directory part of a longer path directly. Returns the descriptor, which
// the caller then owns, or a negative value.
int try_debug_file_path(backtrace_state* state, const char* prefix, size_t prefix_len,
                        const char* middle, size_t middle_len, const char* name,
                        error_callback error, void* data) {
  size_t name_len = std::strlen(name);
  size_t length = prefix_len + middle_len + name_len + 1;
  auto* path = static_cast<char*>(allocate_backtrace_memory(state, length, error, data));
  if (path == nullptr)
    return -1;
  std::memcpy(path, prefix, prefix_len);
  std::memcpy(path + prefix_len, middle, middle_len);
  // The extra byte copies the terminator of name, which ends the whole path.
  std::memcpy(path + prefix_len + middle_len, name, name_len + 1);
  int does_not_exist;
  int descriptor = open_backtrace_file(path, error, data, &does_not_exist);
  release_backtrace_memory(state, path, length, error, data);
  return descriptor;
}

// Looks for link in three places: beside the module, in ".debug/" beside it, and under
// debug_file_directory with the module's directory appended. For /usr/lib/libx.so these are
// /usr/lib/, /usr/lib/.debug/ and /usr/lib/debug//usr/lib/; the doubled slash does no harm.
// Returns an open descriptor or a negative value.
int find_debug_file_by_link(backtrace_state* state, const char* filename, const char* link,
                            error_callback error, void* data) {
  // Follow symbolic links of the module path so that the debug file is looked for beside
  // the real file.
  const char* path = filename;
  // Also the exact size to hand back on release. While it is 0, path is still the caller's
  // filename and must not be released.
  size_t path_alloc = 0; // non-zero when path is ours
  // The limit ends the loop on links that point at each other. Whatever path was reached by then
  // is used for the search.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path, &st) < 0 || !S_ISLNK(st.st_mode))
      break;
    size_t size = 128;
    char* target = nullptr;
    ssize_t got = -1;
    for (;;) {
      target = static_cast<char*>(allocate_backtrace_memory(state, size, error, data));
      if (target == nullptr)
        break;
      got = readlink(path, target, size);
      // readlink neither terminates its result nor reports truncation, so a result is accepted
      // only if it leaves room to spare. With 128 bytes a target of 126 is taken; at 127 or more
      // the buffer is doubled and the link read again.
      if (got < 0 || static_cast<size_t>(got) < size - 1)
        break;
      release_backtrace_memory(state, target, size, error, data);
      target = nullptr;
      size *= 2;
    }
    // Out of memory ends the link chase, not the search: path still names the last step that was
    // resolved.
    if (target == nullptr)
      break;
    if (got < 0) {
      release_backtrace_memory(state, target, size, error, data);
      break;
    }
    target[got] = '\0';
    const char* slash = std::strrchr(path, '/');
    // A relative target counts from the directory of the link itself. For /usr/lib/libx.so
    // pointing to libx.so.1, dir_len is 9 and the joined path is /usr/lib/libx.so.1, 19 bytes with
    // its terminator. An absolute target, or a link path without a slash, is usable as it stands.
    if (target[0] != '/' && slash != nullptr) {
      size_t dir_len = static_cast<size_t>(slash - path) + 1;
      size_t joined_size = dir_len + static_cast<size_t>(got) + 1;
      auto* joined = static_cast<char*>(allocate_backtrace_memory(state, joined_size, error, data));
      if (joined == nullptr) {
        release_backtrace_memory(state, target, size, error, data);
        break;
      }
      // This copy must come before the old path is released, since the directory part is read from
      // it.
      std::memcpy(joined, path, dir_len);
      std::memcpy(joined + dir_len, target, static_cast<size_t>(got) + 1);
      release_backtrace_memory(state, target, size, error, data);
      if (path_alloc != 0)
        release_backtrace_memory(state, const_cast<char*>(path), path_alloc, error, data);
      path = joined;
      path_alloc = joined_size;
    } else {
      if (path_alloc != 0)
        release_backtrace_memory(state, const_cast<char*>(path), path_alloc, error, data);
      // Ownership of target moves to path, and path_alloc takes the full buffer size rather than
      // the text length, as the release needs the allocated size.
      path = target;
      path_alloc = size;
    }
  }
  const char* slash = std::strrchr(path, '/');
  // The slash is kept in the prefix. A path without one gives an empty prefix, so the first
  // attempt is relative to the working directory.
  size_t prefix_len = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
  int descriptor = try_debug_file_path(state, path, prefix_len, "", 0, link, error, data);
  if (descriptor < 0)
    descriptor = try_debug_file_path(state, path, prefix_len, ".debug/", 7, link, error, data);
  if (descriptor < 0) {
    // debug_file_directory + "/" + prefix + link
    size_t root_len = std::strlen(debug_file_directory);
    // The root, a slash, the module's directory and the terminator. A failed allocation only skips
    // this third place.
    size_t length = root_len + 1 + prefix_len + 1;
    auto* middle = static_cast<char*>(allocate_backtrace_memory(state, length, error, data));
    if (middle != nullptr) {
      std::memcpy(middle, debug_file_directory, root_len);
      middle[root_len] = '/';
      std::memcpy(middle + root_len + 1, path, prefix_len);
      middle[root_len + 1 + prefix_len] = '\0';
      descriptor =
          try_debug_file_path(state, middle, root_len + 1 + prefix_len, "", 0, link, error, data);
      release_backtrace_memory(state, middle, length, error, data);
    }
  }
  if (path_alloc != 0)
    release_backtrace_memory(state, const_cast<char*>(path), path_alloc, error, data);
  return descriptor;
}

// Opens debug_file_directory/.build-id/xx/yyyy.debug for a build id; -1 when missing.
static int open_debug_file_by_build_id(backtrace_state* state, const unsigned char* id,
                                       size_t id_size, error_callback error, void* data) {
  static const char hex[] = "0123456789abcdef";
  const char* root = debug_file_directory;
  size_t root_len = std::strlen(root);
  // The terms are the root, "/.build-id/", two hex digits per byte, the slash after the first
  // byte, ".debug" and the terminator. A 20-byte id under the 14-character default root needs 14 +
  // 11 + 40 + 1 + 6 + 1 = 73 bytes.
  size_t length = root_len + std::strlen("/.build-id/") + 2 * id_size + 1 + 6 + 1;
  auto* path = static_cast<char*>(allocate_backtrace_memory(state, length, error, data));
  if (path == nullptr)
    return -1;
  char* p = path;
  std::memcpy(p, root, root_len);
  p += root_len;
  std::memcpy(p, "/.build-id/", 11);
  p += 11;
  for (size_t i = 0; i < id_size; ++i) {
    *p++ = hex[id[i] >> 4];
    *p++ = hex[id[i] & 0xf];
    // The first byte names the subdirectory and the rest the file: the id ab cd ef gives
    // .build-id/ab/cdef.debug.
    if (i == 0)
      *p++ = '/';
  }
  std::memcpy(p, ".debug", 7);
  int does_not_exist;
  int descriptor = open_backtrace_file(path, error, data, &does_not_exist);
  release_backtrace_memory(state, path, length, error, data);
  return descriptor;
}

// Registers the module's symbols, then its DWARF, taken from a separate debug file or embedded
// image when one is found and from its own sections otherwise; those sources are read by calling
// itself. Returns 1 when done, even without DWARF, and 0 on failure. The descriptor is consumed in
// both cases. A return of -1 for a position-independent executable leaves the descriptor open and
// owned by the caller.
int add_elf_module(backtrace_state* state, const char* filename, int descriptor,
                   const unsigned char* image, size_t image_size, uintptr_t base_address,
                   const function_descriptor_section* opd, error_callback error, void* data,
                   file_line_function* fileline_fn, int* found_sym, int* found_dwarf,
                   dwarf_module** module_out, int exe, int debuginfo,
                   const unsigned char* with_buildid_data, uint32_t with_buildid_size) {
  // A separate debug file adds to what its module already found, so the flags are left alone for
  // it; otherwise symbols registered by the outer call would be forgotten.
  if (!debuginfo) {
    *found_sym = 0;
    *found_dwarf = 0;
  }
  // All views start empty so that fail() can release every one of them from any point below.
  file_view header_view{}, shdrs_view{}, names_view{}, symtab_view{}, strtab_view{};
  file_view buildid_view{}, link_view{}, altlink_view{}, debugdata_view{}, opd_view{};
  file_view span_view{};
  file_view separate_views[section_count] = {};
  debug_section_slot sections[section_count] = {};
  debug_section_slot zsections[section_count] = {};
  function_descriptor_section own_opd{};
  // True while this call still has to close the descriptor. It is cleared before each explicit
  // close so that fail() cannot close the same number twice.
  bool descriptor_open = descriptor >= 0;
  const unsigned char* buildid_data = nullptr;
  uint32_t buildid_size = 0;
  const char* link_name = nullptr;
  uint32_t link_crc = 0;
  const char* altlink_name = nullptr;
  const unsigned char* altlink_buildid = nullptr;
  uint32_t altlink_buildid_size = 0;
  dwarf_module* altlink_module = nullptr;
  uint16_t* zscratch = nullptr;
  unsigned char* scratch = nullptr;
  // A negative descriptor means the module is an ELF image in memory, read from image and
  // image_size, as with unpacked mini debug info.
  bool in_image = descriptor < 0;
  uint64_t debugdata_size = 0;

  auto view_of = [&](uint64_t offset, uint64_t size, file_view* view) {
    return get_module_view(state, descriptor, image, image_size, offset, size, error, data, view) !=
           0;
  };
  // Releases whatever is held so far and returns 0, so that each error path can be written as
  // return fail(). The symbols array is not covered and has to be released before it where needed.
  auto fail = [&]() {
    release_view(state, &header_view, error, data);
    release_view(state, &shdrs_view, error, data);
    release_view(state, &names_view, error, data);
    release_view(state, &symtab_view, error, data);
    release_view(state, &strtab_view, error, data);
    release_view(state, &buildid_view, error, data);
    release_view(state, &link_view, error, data);
    release_view(state, &altlink_view, error, data);
    release_view(state, &debugdata_view, error, data);
    release_view(state, &opd_view, error, data);
    release_view(state, &span_view, error, data);
    for (auto& view : separate_views)
      release_view(state, &view, error, data);
    if (zscratch != nullptr)
      release_backtrace_memory(state, zscratch, zdebug_scratch_size, error, data);
    if (scratch != nullptr)
      release_backtrace_memory(state, scratch, compressed_section_scratch_size, error, data);
    if (descriptor_open)
      close_backtrace_file(descriptor, error, data);
    return 0;
  };

  uint64_t file_size = image_size;
  if (!in_image) {
    struct stat st;
    if (fstat(descriptor, &st) < 0) {
      if (error != nullptr)
        error(data, "fstat", errno);
      return fail();
    }
    file_size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  // Checked before mapping, since the header view would otherwise reach past the end of a short
  // file. An empty file also ends here.
  if (file_size < sizeof(Elf64_Ehdr)) {
    if (error != nullptr)
      error(data, "executable file is not ELF", 0);
    return fail();
  }
  if (!view_of(0, sizeof(Elf64_Ehdr), &header_view))
    return fail();
  Elf64_Ehdr ehdr;
  // The header is copied out, so its view can be released at once and the fields stay usable.
  std::memcpy(&ehdr, header_view.data, sizeof ehdr);
  release_view(state, &header_view, error, data);

  if (ehdr.e_ident[EI_MAG0] != ELFMAG0 || ehdr.e_ident[EI_MAG1] != ELFMAG1 ||
      ehdr.e_ident[EI_MAG2] != ELFMAG2 || ehdr.e_ident[EI_MAG3] != ELFMAG3) {
    if (error != nullptr)
      error(data, "executable file is not ELF", 0);
    return fail();
  }
  if (ehdr.e_ident[EI_VERSION] != EV_CURRENT) {
    if (error != nullptr)
      error(data, "executable file is unrecognized ELF version", 0);
    return fail();
  }
  if (ehdr.e_ident[EI_CLASS] != ELFCLASS64) {
    if (error != nullptr)
      error(data, "executable file is unexpected ELF class", 0);
    return fail();
  }
  if (ehdr.e_ident[EI_DATA] != ELFDATA2LSB && ehdr.e_ident[EI_DATA] != ELFDATA2MSB) {
    if (error != nullptr)
      error(data, "executable file has unknown endianness", 0);
    return fail();
  }
  int is_bigendian = ehdr.e_ident[EI_DATA] == ELFDATA2MSB;

  // This returns directly instead of through fail(), which would close the descriptor that the
  // walk still needs. The header view is already released, so nothing else is held.
  if (exe && ehdr.e_type == ET_DYN)
    return -1; // read during the walk over loaded modules, at its load address

  uint64_t shoff = ehdr.e_shoff;
  uint64_t shnum = ehdr.e_shnum;
  uint64_t shstrndx = ehdr.e_shstrndx;
  if (shnum != 0 && ehdr.e_shentsize != sizeof(Elf64_Shdr)) {
    report_corrupt(error, data);
    return fail();
  }
  // ELF keeps section counts and name-table indexes that do not fit the 16-bit header fields in
  // section header 0: the count in sh_size and the index in sh_link. That one header is mapped on
  // its own because the size of the full table is not known yet.
  if (shnum == 0 || shstrndx == SHN_XINDEX) {
    if (!region_in_file(shoff, sizeof(Elf64_Shdr), file_size)) {
      if (shnum == 0 && shoff == 0)
        return fail(); // no section headers at all
      report_corrupt(error, data);
      return fail();
    }
    file_view first{};
    if (!view_of(shoff, sizeof(Elf64_Shdr), &first))
      return fail();
    Elf64_Shdr shdr;
    std::memcpy(&shdr, first.data, sizeof shdr);
    release_view(state, &first, error, data);
    if (shnum == 0)
      shnum = static_cast<uint32_t>(shdr.sh_size);
    // An index that is out of range is moved down by 0x100 when it is large enough. With shnum
    // 0xff50, an index of 0x10000 becomes 0xff00, which is in range. The range check below still
    // applies to the result.
    if (shstrndx == SHN_XINDEX) {
      shstrndx = shdr.sh_link;
      if (shstrndx >= shnum && shstrndx >= SHN_LORESERVE + 0x100)
        shstrndx -= 0x100;
    }
  }
  // Section 0 is reserved, so a name table there means there is none. Without names no section can
  // be recognised. From here on shnum is at least 2, and the header view mapped below is not
  // empty.
  if (shnum == 0 || shstrndx == 0 || shstrndx >= shnum)
    return fail();
  // Dividing the remaining bytes avoids overflow in shnum * 64. With a 1000-byte file and shoff
  // 360, 640 bytes remain, enough for 10 headers.
  if (shoff > file_size || (file_size - shoff) / sizeof(Elf64_Shdr) < shnum) {
    report_corrupt(error, data);
    return fail();
  }
  // Section header 0 is left out of the view, which is why section_header subtracts 1 from its
  // index.
  if (!view_of(shoff + sizeof(Elf64_Shdr), (shnum - 1) * sizeof(Elf64_Shdr), &shdrs_view))
    return fail();
  const auto* shdr_bytes = static_cast<const unsigned char*>(shdrs_view.data);
  // index must be between 1 and shnum - 1, which the callers ensure. The header is copied because
  // its position in the file need not be aligned for direct access.
  auto section_header = [&](uint64_t index) {
    Elf64_Shdr shdr;
    std::memcpy(&shdr, shdr_bytes + (index - 1) * sizeof(Elf64_Shdr), sizeof shdr);
    return shdr;
  };
  // A section whose contents lie in the file, checked before it is mapped.
  auto section_in_file = [&](const Elf64_Shdr& shdr) {
    // A SHT_NOBITS section passes whatever its offset and size say, as it has no bytes in the
    // file. Code that goes on to map a section must therefore rule that type out itself.
    return shdr.sh_type == SHT_NOBITS || region_in_file(shdr.sh_offset, shdr.sh_size, file_size);
  };

  Elf64_Shdr names_shdr = section_header(shstrndx);
  if (!section_in_file(names_shdr) || names_shdr.sh_type == SHT_NOBITS) {
    report_corrupt(error, data);
    return fail();
  }
  if (!view_of(names_shdr.sh_offset, names_shdr.sh_size, &names_view))
    return fail();
  const auto* names = static_cast<const unsigned char*>(names_view.data);
  uint64_t names_size = names_shdr.sh_size;

  // 0 stands for "none", which works because section 0 is reserved.
  uint64_t symtab_index = 0, dynsym_index = 0;
  for (uint64_t i = 1; i < shnum; ++i) {
    Elf64_Shdr shdr = section_header(i);
    // The name is checked to end inside the table before any strcmp below touches it. An empty
    // name table fails here on the first section.
    if (shdr.sh_name >= names_size ||
        bounded_text(names + shdr.sh_name, names_size - shdr.sh_name) == nullptr) {
      if (error != nullptr)
        error(data, "ELF section name out of range", 0);
      return fail();
    }
    const char* name = reinterpret_cast<const char*>(names + shdr.sh_name);
    if (shdr.sh_type == SHT_SYMTAB)
      symtab_index = i;
    else if (shdr.sh_type == SHT_DYNSYM)
      dynsym_index = i;
    // This covers every section, not just those used later, so all offsets and sizes recorded
    // below are known to lie in the file and their sums cannot wrap.
    if (!section_in_file(shdr)) {
      report_corrupt(error, data);
      return fail();
    }
    if (shdr.sh_type == SHT_NOBITS)
      continue; // no contents in this file (a debug-only file's code sections)

    bool matched = false;
    for (int j = 0; j < section_count; ++j) {
      if (std::strcmp(name, debug_section_names[j]) == 0) {
        sections[j].offset = shdr.sh_offset;
        sections[j].size = shdr.sh_size;
        sections[j].compressed = (shdr.sh_flags & SHF_COMPRESSED) != 0;
        matched = true;
        break;
      }
      // Matches the older compressed naming by skipping ".z" on one side and "." on the other:
      // ".zdebug_info" and ".debug_info" both leave "debug_info".
      if (name[0] == '.' && name[1] == 'z' &&
          std::strcmp(name + 2, debug_section_names[j] + 1) == 0) {
        zsections[j].offset = shdr.sh_offset;
        zsections[j].size = shdr.sh_size;
        matched = true;
        break;
      }
    }
    if (matched || shdr.sh_size == 0)
      continue;
    if (std::strcmp(name, ".note.olm.build-id") == 0) {
      // A debug file opened without an expected id skips its own note. buildid_data then stays
      // null, so the lookup by build id further down does not run and the file cannot lead back to
      // itself.
      if (buildid_view.data != nullptr || (debuginfo && with_buildid_data == nullptr))
        continue;
      if (!view_of(shdr.sh_offset, shdr.sh_size, &buildid_view))
        return fail();
      const auto* note = static_cast<const unsigned char*>(buildid_view.data);
      // The note is three 4-byte fields (name size, id size, type), the 4-byte name with its
      // terminator, and the id from byte 16 on.
      if (shdr.sh_size >= 16) {
        uint32_t namesz, descsz, type;
        std::memcpy(&namesz, note, 4);
        std::memcpy(&descsz, note + 4, 4);
        std::memcpy(&type, note + 8, 4);
        // The two size comparisons together hold only when the section is exactly 16 + descsz
        // bytes long: a 20-byte id needs a section of 36.
        if (type == 3 && namesz == 4 && std::memcmp(note + 12, "OLM", 4) == 0 &&
            shdr.sh_size <= 16 + static_cast<uint64_t>(descsz) && shdr.sh_size - 16 >= descsz) {
          buildid_data = note + 16;
          buildid_size = descsz;
        }
      }
      // The caller asked for one particular file, the target of an alternate link. A note with
      // another id means this is a different build whose offsets would not fit the referring
      // module.
      if (with_buildid_data != nullptr &&
          (buildid_data == nullptr || buildid_size != with_buildid_size ||
           std::memcmp(buildid_data, with_buildid_data, buildid_size) != 0))
        return fail();
    } else if (std::strcmp(name, ".olm_debuglink") == 0) {
      // Only a module follows a debug link; a debug file that carries one does not lead on to
      // another.
      if (debuginfo || link_view.data != nullptr)
        continue;
      if (!view_of(shdr.sh_offset, shdr.sh_size, &link_view))
        return fail();
      const auto* bytes = static_cast<const unsigned char*>(link_view.data);
      link_name = bounded_text(bytes, shdr.sh_size);
      if (link_name != nullptr) {
        // The checksum follows the terminated name at the next multiple of 4. "a.debug" takes 8
        // bytes, so its checksum is at 8; "ab.debug" takes 9, so it is at 12. If it does not fit,
        // link_crc stays 0 and no comparison is made.
        uint64_t crc_offset = (std::strlen(link_name) + 1 + 3) & ~static_cast<uint64_t>(3);
        if (crc_offset + 4 <= shdr.sh_size)
          std::memcpy(&link_crc, bytes + crc_offset, 4);
      }
    } else if (std::strcmp(name, ".olm_debugaltlink") == 0) {
      // Unlike the debug link, this is also followed from a separate debug file, whose DWARF may
      // refer to the alternate file. The section holds a terminated name and then the raw bytes of
      // the expected build id.
      if (altlink_view.data != nullptr)
        continue;
      if (!view_of(shdr.sh_offset, shdr.sh_size, &altlink_view))
        return fail();
      const auto* bytes = static_cast<const unsigned char*>(altlink_view.data);
      altlink_name = bounded_text(bytes, shdr.sh_size);
      if (altlink_name != nullptr) {
        size_t used = std::strlen(altlink_name) + 1;
        if (used < shdr.sh_size) {
          altlink_buildid = bytes + used;
          altlink_buildid_size = static_cast<uint32_t>(shdr.sh_size - used);
        }
      }
    } else if (std::strcmp(name, ".olm_debugdata") == 0) {
      if (debuginfo || debugdata_view.data != nullptr)
        continue;
      if (!view_of(shdr.sh_offset, shdr.sh_size, &debugdata_view))
        return fail();
      debugdata_size = shdr.sh_size;
    } else if (std::strcmp(name, ".opd") == 0 && shdr.sh_type == SHT_PROGBITS &&
               ehdr.e_machine == EM_PPC64 && (ehdr.e_flags & 2) == 0 && opd == nullptr &&
               opd_view.data == nullptr) {
      if (!view_of(shdr.sh_offset, shdr.sh_size, &opd_view))
        return fail();
      // In this ABI function symbols point to descriptors in .opd, not to code. A table handed in
      // by the caller takes precedence, so a debug file's symbols are resolved through its
      // module's descriptors. own_opd is local, and the calls below borrow it while they run.
      own_opd.address = shdr.sh_addr;
      own_opd.data = static_cast<const unsigned char*>(opd_view.data);
      own_opd.size = shdr.sh_size;
      opd = &own_opd;
    }
  }

  // The symbol table.
  uint64_t table_index = symtab_index != 0 ? symtab_index : dynsym_index;
  // The full symbol table is preferred and the dynamic one is the fallback. Having neither is no
  // error; the module may still have DWARF.
  if (table_index != 0) {
    Elf64_Shdr symtab = section_header(table_index);
    if (symtab.sh_link == 0 || symtab.sh_link >= shnum) {
      if (error != nullptr)
        error(data, "ELF symbol table strtab link out of range", 0);
      return fail();
    }
    Elf64_Shdr strtab = section_header(symtab.sh_link);
    if (symtab.sh_type == SHT_NOBITS || strtab.sh_type == SHT_NOBITS || !section_in_file(strtab)) {
      report_corrupt(error, data);
      return fail();
    }
    if (!view_of(symtab.sh_offset, symtab.sh_size, &symtab_view) ||
        !view_of(strtab.sh_offset, strtab.sh_size, &strtab_view))
      return fail();
    const auto* syms = static_cast<const unsigned char*>(symtab_view.data);
    const auto* strings = static_cast<const unsigned char*>(strtab_view.data);
    // The division drops a partial entry at the end of the section.
    size_t entries = symtab.sh_size / sizeof(Elf64_Sym);
    // Counting first allows a single allocation of the exact size. The filling loop must apply the
    // same test as this one, or it would write past the array.
    size_t count = 0;
    for (size_t i = 0; i < entries; ++i) {
      Elf64_Sym sym;
      std::memcpy(&sym, syms + i * sizeof sym, sizeof sym);
      int type = ELF64_ST_TYPE(sym.st_info);
      if ((type == STT_OBJECT || type == STT_FUNC) && sym.st_shndx != SHN_UNDEF)
        ++count;
    }
    elf_symbol* symbols = nullptr;
    // With nothing to store symbols stays null; a table with count 0 is still registered, and
    // lookups pass over it.
    if (count > 0) {
      symbols = static_cast<elf_symbol*>(
          allocate_backtrace_memory(state, count * sizeof(elf_symbol), error, data));
      if (symbols == nullptr)
        return fail();
    }
    size_t filled = 0;
    for (size_t i = 0; i < entries; ++i) {
      Elf64_Sym sym;
      std::memcpy(&sym, syms + i * sizeof sym, sizeof sym);
      int type = ELF64_ST_TYPE(sym.st_info);
      if (!((type == STT_OBJECT || type == STT_FUNC) && sym.st_shndx != SHN_UNDEF))
        continue;
      // The check is made now because lookups hand these pointers to callbacks without looking at
      // the string table's bounds again.
      if (sym.st_name >= strtab.sh_size ||
          bounded_text(strings + sym.st_name, strtab.sh_size - sym.st_name) == nullptr) {
        if (error != nullptr)
          error(data, "symbol string index out of range", 0);
        release_backtrace_memory(state, symbols, count * sizeof(elf_symbol), error, data);
        return fail();
      }
      // A value inside .opd with at least 8 bytes left is replaced by the code address stored
      // there. With the table at 0x10000, 48 bytes long, the value 0x10018 gives offset 24, and
      // the 8 bytes at that offset become the address. Values outside the table are kept.
      uint64_t value = sym.st_value;
      if (opd != nullptr && value >= opd->address && value - opd->address < opd->size &&
          opd->size - (value - opd->address) >= 8)
        std::memcpy(&value, opd->data + (value - opd->address), 8);
      symbols[filled].name = reinterpret_cast<const char*>(strings + sym.st_name);
      symbols[filled].address = value + base_address;
      symbols[filled].size = sym.st_size;
      ++filled;
    }
    // Sorting must be finished before the table is appended, because lookups search it by
    // bisection and may start at once.
    sort_backtrace_items(symbols, count, sizeof(elf_symbol), compare_elf_symbols);
    auto* table = static_cast<elf_symbol_table*>(
        allocate_backtrace_memory(state, sizeof(elf_symbol_table), error, data));
    if (table == nullptr)
      return fail();
    table->next = nullptr;
    table->symbols = symbols;
    table->count = count;
    // The entries were copied into symbols, so the symbol section itself is no longer needed.
    release_view(state, &symtab_view, error, data);
    strtab_view = file_view{}; // stays mapped: the symbols point into it
    *found_sym = 1;
    append_symbol_table(state, table);
  }

  release_view(state, &shdrs_view, error, data);
  release_view(state, &names_view, error, data);

  // A better source of debugging information replaces this module's own sections.
  if (buildid_data != nullptr) {
    // The sources are tried in order: build id, debug link, then mini debug info. The first file
    // that opens supplies the result, and this module's own debug sections are then not read.
    int d = open_debug_file_by_build_id(state, buildid_data, buildid_size, error, data);
    if (d >= 0) {
      release_view(state, &buildid_view, error, data);
      release_view(state, &link_view, error, data);
      release_view(state, &altlink_view, error, data);
      // The nested call takes over d and closes it. It runs as a debug file, so the flags found
      // above survive, and it uses the same base address and function descriptors.
      int result = add_elf_module(state, "", d, nullptr, 0, base_address, opd, error, data,
                                  fileline_fn, found_sym, found_dwarf, nullptr, 0, 1, nullptr, 0);
      if (descriptor_open) {
        descriptor_open = false;
        close_backtrace_file(descriptor, error, data);
      }
      release_view(state, &debugdata_view, error, data);
      return result;
    }
  }
  if (link_name != nullptr) {
    int d = find_debug_file_by_link(state, filename, link_name, error, data);
    // A file with the right name may belong to another build, so its checksum must match before it
    // is used. On a mismatch d is closed here, since only add_elf_module would take it over.
    if (d >= 0 && link_crc != 0) {
      uint32_t crc = 0;
      if (!file_crc32(state, d, error, data, &crc) || crc != link_crc) {
        close_backtrace_file(d, error, data);
        d = -1;
      }
    }
    if (d >= 0) {
      release_view(state, &buildid_view, error, data);
      release_view(state, &link_view, error, data);
      release_view(state, &altlink_view, error, data);
      int result = add_elf_module(state, "", d, nullptr, 0, base_address, opd, error, data,
                                  fileline_fn, found_sym, found_dwarf, nullptr, 0, 1, nullptr, 0);
      if (descriptor_open) {
        descriptor_open = false;
        close_backtrace_file(descriptor, error, data);
      }
      release_view(state, &debugdata_view, error, data);
      return result;
    }
  }
  if (altlink_name != nullptr) {
    // The alternate file does not replace this module. Its DWARF is loaded as a module of its own,
    // and altlink_module receives the record so that add_dwarf_module can connect the two. If the
    // file is missing or fails to load, the pointer stays null and loading goes on.
    int d = find_debug_file_by_link(state, filename, altlink_name, error, data);
    if (d >= 0) {
      int result = add_elf_module(state, filename, d, nullptr, 0, base_address, opd, error, data,
                                  fileline_fn, found_sym, found_dwarf, &altlink_module, 0, 1,
                                  altlink_buildid, altlink_buildid_size);
      if (result < 0) {
        close_backtrace_file(d, error, data);
        return -1;
      }
    }
  }
  if (debugdata_view.data != nullptr) {
    unsigned char* mini = nullptr;
    size_t mini_size = 0;
    // The section holds a compressed ELF image. Once unpacked it is read through the in-memory
    // path, with descriptor -1.
    int unpacked =
        unpack_mini_debug_info(state, static_cast<const unsigned char*>(debugdata_view.data),
                               debugdata_size, error, data, &mini, &mini_size);
    release_view(state, &debugdata_view, error, data);
    // An index without records unpacks to nothing; the module then keeps its own sections.
    if (unpacked && mini != nullptr) {
      // Passed as a module rather than a debug file, so both found flags are reset and then
      // describe the embedded image alone. Symbols registered above remain in the state's list.
      int result =
          add_elf_module(state, filename, -1, mini, mini_size, base_address, opd, error, data,
                         fileline_fn, found_sym, found_dwarf, nullptr, 0, 0, nullptr, 0);
      if (result >= 0 && descriptor_open) {
        descriptor_open = false;
        close_backtrace_file(descriptor, error, data);
      }
      return result;
    }
  }

  // The symbols have been converted and the nested calls that borrowed the descriptors are done,
  // so the view can go.
  if (opd == &own_opd) {
    release_view(state, &opd_view, error, data);
    opd = nullptr;
  }
  // Finds the smallest file range that covers all debug sections. Sections at 1000 (200 bytes) and
  // 1500 (100 bytes) give a range of 600 bytes with a total of 300; the difference is what a
  // single mapping would waste.
  uint64_t min_offset = ~static_cast<uint64_t>(0), max_end = 0, total = 0;
  auto note_slot = [&](const debug_section_slot& slot) {
    if (slot.size == 0)
      return;
    if (slot.offset < min_offset)
      min_offset = slot.offset;
    if (slot.offset + slot.size > max_end)
      max_end = slot.offset + slot.size;
    total += slot.size;
  };
  for (int j = 0; j < section_count; ++j) {
    note_slot(sections[j]);
    note_slot(zsections[j]);
  }
  // A module without debug sections is still a success: its symbols may have been registered, and
  // found_dwarf is left unset.
  if (total == 0) {
    if (descriptor_open) {
      descriptor_open = false;
      close_backtrace_file(descriptor, error, data);
    }
    return 1;
  }

  // One mapping is the normal case. Sections are mapped one by one only when the range is very
  // large and more than 0xFFFF bytes of it are not debug data; a large but densely filled range
  // still gets a single view.
  bool separate = max_end - min_offset > 0x1FFFFFFF && max_end - min_offset > total + 0xFFFF;
  if (separate) {
    for (int j = 0; j < section_count; ++j) {
      // The plain section wins over its ".z" form, the same choice the decompression loop makes,
      // so one view per section number is enough.
      debug_section_slot* slot = sections[j].size > 0 ? &sections[j] : &zsections[j];
      if (slot->size == 0)
        continue;
      if (!view_of(slot->offset, slot->size, &separate_views[j]))
        return fail();
      slot->data = static_cast<const unsigned char*>(separate_views[j].data);
    }
  } else {
    // The data pointers are offsets into this one view, so it has to stay mapped as long as any
    // section still points into it.
    if (!view_of(min_offset, max_end - min_offset, &span_view))
      return fail();
    const auto* base = static_cast<const unsigned char*>(span_view.data);
    for (int j = 0; j < section_count; ++j) {
      if (sections[j].size > 0)
        sections[j].data = base + (sections[j].offset - min_offset);
      if (zsections[j].size > 0)
        zsections[j].data = base + (zsections[j].offset - min_offset);
    }
  }
  // All views exist by now and none is taken later, so the descriptor can go. Clearing the flag
  // first keeps fail() from closing it again if the close itself fails.
  if (descriptor_open) {
    descriptor_open = false;
    if (!close_backtrace_file(descriptor, error, data))
      return fail();
  }

  // Decompress: the older ".z" form first, then ELF-compressed sections. Only running out of
  // memory fails the module. A section that does not decode leaves the module without DWARF:
  // the rest alone would name wrong lines or none at all, where the symbol table read above
  // still names every function.
  bool span_in_use = false;
  // Set instead of returning at once, so that the decoded copies, views and scratch buffers are
  // all released in one place below.
  bool undecodable = false;
  // Marks the sections whose data was allocated here. Only those may go back to the allocator; the
  // others point into file views.
  bool decoded_here[section_count] = {};
  for (int j = 0; j < section_count; ++j) {
    if (sections[j].size != 0 || zsections[j].size == 0)
      continue;
    // Allocated when the first ".z" section turns up and shared by the rest, so modules without
    // any pay nothing.
    if (zscratch == nullptr) {
      zscratch = static_cast<uint16_t*>(
          allocate_backtrace_memory(state, zdebug_scratch_size, error, data));
      if (zscratch == nullptr)
        return fail();
    }
    unsigned char* out = nullptr;
    size_t out_size = 0;
    // A return of 0 fails the whole module, while success with a null out means the contents did
    // not decode.
    if (!expand_zdebug_section(state, zsections[j].data, zsections[j].size, zscratch, error, data,
                               &out, &out_size))
      return fail();
    if (out != nullptr) {
      sections[j].data = out;
      sections[j].size = out_size;
      decoded_here[j] = true;
    } else {
      undecodable = true;
    }
    // The compressed input is finished with. When sections are mapped separately its view can be
    // dropped now; the shared view has to wait until all sections are done.
    zsections[j] = debug_section_slot{};
    if (separate)
      release_view(state, &separate_views[j], error, data);
  }
  for (int j = 0; j < section_count; ++j) {
    if (!sections[j].compressed || sections[j].size == 0)
      continue;
    debug_section_slot& slot = sections[j];
    slot.compressed = 0;
    Elf64_Chdr chdr;
    unsigned char* out = nullptr;
    bool decoded = false;
    // A section too short for its compression header, or of an unknown type, leaves decoded false
    // and is treated like one that fails to unpack.
    if (slot.size >= sizeof chdr) {
      std::memcpy(&chdr, slot.data, sizeof chdr);
      if (chdr.ch_type == ELFCOMPRESS_ZLIB || chdr.ch_type == elf_compress_zstd) {
        // One buffer serves both formats and all sections. It is separate from zscratch, which has
        // its own size and element type.
        if (scratch == nullptr) {
          scratch = static_cast<unsigned char*>(
              allocate_backtrace_memory(state, compressed_section_scratch_size, error, data));
          if (scratch == nullptr)
            return fail();
        }
        // The header states the unpacked size, which is used for the allocation, as the output
        // limit and again on release, so the three stay in step.
        out = static_cast<unsigned char*>(
            allocate_backtrace_memory(state, chdr.ch_size, error, data));
        if (out == nullptr)
          return fail();
        const unsigned char* input = slot.data + sizeof chdr;
        size_t input_size = slot.size - sizeof chdr;
        decoded = chdr.ch_type == ELFCOMPRESS_ZLIB
                      ? inflate_zlib_buffer(input, input_size, reinterpret_cast<uint16_t*>(scratch),
                                            out, chdr.ch_size) != 0
                      : decompress_zstd_frame(input, input_size, scratch, out, chdr.ch_size) != 0;
        if (!decoded)
          release_backtrace_memory(state, out, chdr.ch_size, error, data);
      }
    }
    // Must follow the decoding, which reads its input from this view.
    if (separate)
      release_view(state, &separate_views[j], error, data);
    if (decoded) {
      slot.data = out;
      slot.size = chdr.ch_size;
      decoded_here[j] = true;
    } else {
      slot.data = nullptr;
      slot.size = 0;
      undecodable = true;
    }
  }
  if (undecodable) {
    for (int j = 0; j < section_count; ++j) {
      // sections[j].size is the allocated size here, because both loops stored the unpacked size
      // together with the pointer.
      if (decoded_here[j])
        release_backtrace_memory(state, const_cast<unsigned char*>(sections[j].data),
                                 sections[j].size, error, data);
      release_view(state, &separate_views[j], error, data);
    }
    release_view(state, &span_view, error, data);
  } else if (!separate) {
    // If every section was replaced by an unpacked copy, nothing points into the shared view any
    // more and it can be released. A single uncompressed section keeps the whole view mapped.
    const auto* base = static_cast<const unsigned char*>(span_view.data);
    for (int j = 0; j < section_count; ++j)
      if (sections[j].data != nullptr && sections[j].data >= base &&
          sections[j].data < base + (max_end - min_offset))
        span_in_use = true;
    if (!span_in_use)
      release_view(state, &span_view, error, data);
  }
  if (zscratch != nullptr) {
    release_backtrace_memory(state, zscratch, zdebug_scratch_size, error, data);
    zscratch = nullptr;
  }
  if (scratch != nullptr) {
    release_backtrace_memory(state, scratch, compressed_section_scratch_size, error, data);
    scratch = nullptr;
  }

  if (undecodable)
    return 1;

  dwarf_sections dwarf{};
  for (int j = 0; j < section_count; ++j) {
    dwarf.data[j] = sections[j].data;
    // A section without data is passed on with size 0, so that the DWARF reader does not see a
    // length without bytes behind it.
    dwarf.size[j] = sections[j].data != nullptr ? sections[j].size : 0;
  }
  if (!add_dwarf_module(state, base_address, &dwarf, is_bigendian, altlink_module, error, data,
                        fileline_fn, module_out))
    return fail();
  *found_dwarf = 1;
  // The remaining debug views stay mapped on purpose: the module just added refers to their
  // contents when units are read later.
  return 1;
}

// Callback of dl_iterate_phdr, run once per loaded module. It returns 0 on every path, since any
// other value would end the walk and one unreadable library must not hide the rest.
int visit_loaded_module(dl_phdr_info* info, size_t, void* argument) {
  auto* walk = static_cast<module_walk*>(argument);
  const char* filename = info->dlpi_name;
  int descriptor;
  if (filename == nullptr || filename[0] == '\0') {
    // The main program.
    if (walk->exe_descriptor < 0)
      return 0;
    // Set only when the executable was deferred; otherwise it has been read already and a second
    // pass would register it twice. The field is cleared because add_elf_module now owns the
    // descriptor.
    descriptor = walk->exe_descriptor;
    filename = walk->exe_filename;
    walk->exe_descriptor = -1;
  } else {
    // A named module arrived while the executable's descriptor was still waiting. It is closed
    // here, and a later unnamed entry is then skipped.
    if (walk->exe_descriptor >= 0) {
      close_backtrace_file(walk->exe_descriptor, walk->error, walk->data);
      walk->exe_descriptor = -1;
    }
    int does_not_exist;
    descriptor = open_backtrace_file(filename, walk->error, walk->data, &does_not_exist);
    if (descriptor < 0)
      return 0;
  }
  file_line_function fileline = nullptr;
  // Kept per module because add_elf_module resets the flag: with the shared one, a library without
  // DWARF would erase an earlier module's success.
  int found_dwarf = 0;
  // dlpi_addr is the difference between the addresses in the file and those in memory, which is
  // what add_elf_module adds to each symbol.
  if (add_elf_module(walk->state, filename, descriptor, nullptr, 0, info->dlpi_addr, nullptr,
                     walk->error, walk->data, &fileline, walk->found_sym, &found_dwarf, nullptr, 0,
                     0, nullptr, 0) > 0 &&
      found_dwarf) {
    *walk->found_dwarf = 1;
    *walk->fileline_fn = fileline;
  }
  return 0;
}

// Reads the executable first, then the modules that dl_iterate_phdr reports, and installs the
// symbol lookup. Returns 0 only when the executable itself cannot be read; failures in other
// modules are passed over. The descriptor is closed in either case.
int initialize_debug_info(backtrace_state* state, const char* filename, int descriptor,
                          error_callback error, void* data, file_line_function* fileline_fn) {
  int found_sym = 0;
  int found_dwarf = 0;
  file_line_function fileline = report_no_debug_info;
  // The base address is 0 because an executable that is not position-independent runs at its
  // linked addresses. For the other kind the call returns -1 and the walk reads it with its real
  // load address.
  int result = add_elf_module(state, filename, descriptor, nullptr, 0, 0, nullptr, error, data,
                              &fileline, &found_sym, &found_dwarf, nullptr, 1, 0, nullptr, 0);
  if (result == 0)
    return 0;
  module_walk walk{state,      error,        data,     &fileline,
                   &found_sym, &found_dwarf, filename, result < 0 ? descriptor : -1};
  dl_iterate_phdr(visit_loaded_module, &walk);
  // Still set if the walk met neither an unnamed entry nor an openable moment to drop it, so the
  // descriptor would otherwise stay open.
  if (walk.exe_descriptor >= 0)
    close_backtrace_file(walk.exe_descriptor, error, data);

  // Any module's symbols make the lookup worth installing, not only the last module's.
  bool have_symbols =
      found_sym || (state->threaded ? __atomic_load_n(&state->syminfo_data, __ATOMIC_ACQUIRE)
                                    : state->syminfo_data) != nullptr;
  if (state->threaded) {
    if (have_symbols) {
      // The release order makes the symbol tables visible to any thread that loads this pointer
      // with acquire.
      __atomic_store_n(&state->syminfo_fn, &lookup_elf_symbol, __ATOMIC_RELEASE);
    } else {
      // Installed only if nothing is there yet, so a thread that found no symbols cannot replace
      // the working lookup another thread has set.
      symbol_info_function expected = nullptr;
      __atomic_compare_exchange_n(&state->syminfo_fn, &expected, &report_no_symbols, false,
                                  __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
    }
  } else if (have_symbols) {
    state->syminfo_fn = lookup_elf_symbol;
  } else if (state->syminfo_fn == nullptr) {
    state->syminfo_fn = report_no_symbols;
  }
  // A DWARF reader that is already installed in the state takes precedence over the one found
  // here. The fallback that reports missing debug info does not count as one.
  file_line_function current =
      state->threaded ? __atomic_load_n(&state->fileline_fn, __ATOMIC_ACQUIRE) : state->fileline_fn;
  *fileline_fn = current != nullptr && current != report_no_debug_info ? current : fileline;
  return 1;
}

} // namespace backtrace
