// The reader's file layer: include search with cached lookups, stacking files as input,
// once-only files and include guards, the precompiled-header file table, the main file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "libpp/charset.h"
#include "libpp/deps.h"
#include "libpp/file_layer.h"
#include "libpp/files.h"
#include "libpp/interpret.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/reader.h"
#include "libpp/symtab.h"
#include "libutil/containers/open_hash.h"
#include "libutil/md5.h"
#include "libutil/memory.h"
#include "libutil/obstack.h"

// One cached lookup: the answer for a name (or a directory) from one start directory.
struct lookup_entry {
  // Links entries whose name is the same but whose start directory or embed flag differs. They
  // share one hash slot, which points at the newest entry.
  lookup_entry* next;
  cpp_search_dir* start; // null for directory entries
  // For a file entry this is where the lookup was made, which cpp_file_seen_before compares with a
  // given position. A directory entry stores the highest location at the time it was created.
  location_t location;
  cpp_source_file* file;
  // Set in directory entries. File entries leave it null, because blocks come zeroed and add_entry
  // fills in the other fields.
  cpp_search_dir* dir;
};

// Lookup entries are never freed one by one: they come from blocks of 127.
constexpr uint32_t entries_per_block = 127;
struct lookup_entry_block {
  // Index of the next free entry in this block. At 127 the block is full and push_entry puts a new
  // block in front of it.
  uint32_t used;
  lookup_entry_block* next;
  lookup_entry entries[entries_per_block];
};

struct file_layer_extra {
  // Directories allocated by this layer. Teardown frees their names, their header maps and the
  // records themselves, so a client's own directory must not be put here.
  std::vector<cpp_search_dir*> owned_dirs;
  // Header maps read for directories of the client's chains, which outlive none of it.
  std::vector<char**> client_name_maps;
  cpp_search_dir* private_dir = nullptr; // the empty start directory of fake includes
  // Set when a candidate precompiled header existed but none validated. find_file clears it before
  // each search and consults it when the search finds nothing.
  bool seen_invalid_pch = false;
  // The set owns the strings that intern_file_name hands out. Its elements stay where they are
  // when it grows, so those pointers last until teardown.
  std::unordered_set<std::string> line_names; // file names of line directives
  // Files already in the dependency list, by device and inode: a header reached by two
  // lookups (<d/h.h>, then "h.h" from d/g.h) has two records but is listed once.
  std::set<std::pair<dev_t, ino_t>> listed_dependencies;
};

namespace {

constexpr size_t initial_table_slots = 127;

// Counts attempts to open, including failed ones and standard input. It is shared by all readers
// in the process and is not reset here.
uint64_t open_count;

int system_open(const char* path, int flags, mode_t mode) {
  return open(path, flags, mode);
}
file_open_function open_path = system_open;

file_layer_extra* extra(cpp_processor* reader) {
  return reader->file_extra;
}

// A file entry is keyed by the name it was asked for, a directory entry by its name.
const char* entry_key(const lookup_entry* entry) {
  // Needs a filled entry: with both start and dir still null it would read through a null
  // directory. The key is the record's own name string, so a file record must outlive the entries
  // that point at it.
  return entry->start != nullptr ? entry->file->name : entry->dir->name;
}

hashval_t entry_hash(const void* element) {
  return open_hash_hash_string(entry_key(static_cast<const lookup_entry*>(element)));
}

// Compares a stored chain head with a plain string, not with another entry. One comparison speaks
// for the whole chain, since its entries have the same name.
int entry_eq(const void* stored, const void* key) {
  return std::strcmp(entry_key(static_cast<const lookup_entry*>(stored)),
                     static_cast<const char*>(key)) == 0;
}

// The head of the chain of entries made for the key, or null.
lookup_entry* entry_chain(open_hash_table* table, const char* key) {
  return static_cast<lookup_entry*>(
      open_hash_find_with_hash(table, key, open_hash_hash_string(key)));
}

// Puts a new entry at the head of the key's chain.
lookup_entry* push_entry(cpp_processor* reader, open_hash_table* table, const char* key) {
  lookup_entry_block* block = reader->lookup_entry_pool;
  // A full block stays in the list and a new one goes in front, so entries keep their addresses
  // and the chains through them remain valid. The 128th entry, for example, opens the second
  // block.
  if (block == nullptr || block->used == entries_per_block) {
    auto* fresh = static_cast<lookup_entry_block*>(calloc_or_exit(1, sizeof(lookup_entry_block)));
    fresh->next = block;
    reader->lookup_entry_pool = block = fresh;
  }
  lookup_entry* entry = &block->entries[block->used++];
  void** slot = open_hash_find_slot_with_hash(table, key, open_hash_hash_string(key), INSERT);
  // The slot holds the old head, or null for a new name, so this line links both cases. The caller
  // must fill in the entry before the table is used again, because its key is read through fields
  // that are still null here.
  entry->next = static_cast<lookup_entry*>(*slot);
  *slot = entry;
  return entry;
}

void add_entry(cpp_processor* reader, const char* key, cpp_search_dir* start, location_t location,
               cpp_source_file* file) {
  lookup_entry* entry = push_entry(reader, reader->file_hash, key);
  entry->start = start;
  entry->location = location;
  entry->file = file;
}

bool path_is_missing(cpp_processor* reader, const char* path) {
  return open_hash_find_with_hash(reader->missing_paths, path, open_hash_hash_string(path)) !=
         nullptr;
}

// Remembers a path that gave ENOENT so that later searches skip the open. The string is copied
// into the arena because the caller's path belongs to a file record and is soon replaced. A file
// created later in the run at such a path is still treated as missing.
void note_missing_path(cpp_processor* reader, const char* path) {
  void** slot = open_hash_find_slot_with_hash(reader->missing_paths, path,
                                              open_hash_hash_string(path), INSERT);
  if (*slot == nullptr) {
    size_t length = std::strlen(path) + 1;
    obstack_grow(&reader->file_arena, path, length);
    *slot = obstack_finish(&reader->file_arena);
  }
}

bool is_embed_kind(find_kind kind) {
  return kind == find_embed || kind == find_has_embed;
}

lookup_entry* find_entry(cpp_processor* reader, const char* name, cpp_search_dir* start,
                         bool is_embed) {
  // Embedded files and included files of the same name are kept apart, so an #embed lookup does
  // not return a record made for #include, nor the other way round.
  for (lookup_entry* e = entry_chain(reader->file_hash, name); e != nullptr; e = e->next)
    if (e->start == start && e->file->is_embed == is_embed)
      return e;
  return nullptr;
}

cpp_source_file* new_file_record(cpp_search_dir* dir, const char* name) {
  auto* file = static_cast<cpp_source_file*>(calloc_or_exit(1, sizeof(cpp_source_file)));
  file->dir = dir;
  // Zero is a real descriptor here (standard input), so the zeroed record needs -1 to mean that
  // nothing is open.
  file->fd = -1;
  file->name = strdup_or_exit(name);
  // Until a search sets a path, path is the same pointer as name. Code that frees path has to
  // compare the two first, or the name would be freed twice.
  file->path = file->name;
  return file;
}

void free_file_record(cpp_source_file* file) {
  // Descriptor 0 is standard input, which open_source_file uses for an empty path. It is left
  // open, and -1 means there is nothing to close.
  if (file->fd > 0)
    close(file->fd);
  if (file->path != file->name)
    std::free(file->path);
  std::free(file->name);
  std::free(file->pch_name);
  std::free(file->dir_name);
  std::free(file->buffer_start);
  std::free(file);
}

// Takes ownership of a path obtained from malloc and frees the one before it. Null puts back the
// alias to the name, which is the state of a record with no path of its own.
void set_path(cpp_source_file* file, char* path) {
  if (file->path != file->name)
    std::free(file->path);
  file->path = path != nullptr ? path : file->name;
}

char* join_path(const char* dir, const char* name) {
  std::string path = dir;
  // An empty directory adds no slash, so "" and "a.h" give "a.h" and not "/a.h". Both "inc" and
  // "inc/" with "a.h" give "inc/a.h". The caller owns the result.
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += name;
  return strdup_or_exit(path.c_str());
}

// Calls the client's validation hook for one candidate; true when it accepts it.
bool validate_pch(cpp_processor* reader, cpp_source_file* file, const char* candidate) {
  int fd = open(candidate, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool valid = reader->hooks.check_pch_file(reader, candidate, fd) != 0;
  if (!valid)
    close(fd);
  if (reader->options.print_include_names) {
    // Dots show the nesting of the include: at a depth of 3 the loop runs for 1 and 2 and prints
    // two dots, followed by "!" for an accepted candidate or "x" for a rejected one.
    for (uint32_t i = 1; i < reader->line_table->depth; ++i)
      std::fputc('.', stderr);
    std::fprintf(stderr, "%c %s\n", valid ? '!' : 'x', candidate);
  }
  if (valid) {
    // On success the descriptor stays open in the record, and stack_include_file later passes it
    // to the loading hook. A rejected candidate was closed above and leaves the record unchanged.
    file->pch_name = strdup_or_exit(candidate);
    file->fd = fd;
  }
  return valid;
}

// Looks for a precompiled header beside the path; true when one validated.
bool check_file_for_pch(cpp_processor* reader, cpp_source_file* file) {
  if (file->is_embed || file->name[0] == '\0' || reader->hooks.check_pch_file == nullptr)
    return false;
  // The list runs from the newest record to the oldest. Skipping the implicit preincludes, the
  // newest record must be the main file, or there must be none; once another file has been
  // recorded, no precompiled header is considered.
  cpp_source_file* newest = reader->all_files;
  while (newest != nullptr && newest->implicit_preinclude)
    newest = newest->next_file;
  if (newest != nullptr && newest != reader->main_file)
    return false;
  // The suffix is added to the whole path, so "inc/a.h" looks for "inc/a.h.olmch". That may be a
  // single file or a directory holding several candidates.
  std::string candidate = std::string(file->path) + ".olmch";
  struct stat st;
  if (stat(candidate.c_str(), &st) != 0)
    return false;
  bool valid = false;
  if (S_ISDIR(st.st_mode)) {
    // Sorted, so that the first valid candidate does not depend on the directory's order.
    std::vector<std::string> names;
    if (DIR* dir = opendir(candidate.c_str())) {
      while (dirent* d = readdir(dir))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
          names.emplace_back(d->d_name);
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
      if ((valid = validate_pch(reader, file, (candidate + "/" + n).c_str())))
        break;
  } else {
    valid = validate_pch(reader, file, candidate.c_str());
  }
  // Reached only when a candidate path exists. The flag lets find_file explain a failed search by
  // the invalid candidates as well as by the missing header.
  if (!valid)
    extra(reader)->seen_invalid_pch = true;
  return valid;
}

// The map of "header.kob" in the directory: alternating header names and paths.
void read_header_map(cpp_processor* reader, cpp_search_dir* dir) {
  std::vector<char*> map;
  std::string path = dir->name;
  if (!path.empty() && path.back() != '/')
    path += '/';
  std::string prefix = path;
  path += "header.kob";
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    std::string line;
    char chunk[512];
    std::string text;
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
      text.append(chunk, n);
    std::fclose(f);
    size_t i = 0;
    auto blank = [](char c) {
      return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    };
    // Each line gives a header name and a target, and the rest of the line is ignored. The skip
    // between the two words stops at a newline, so a line with one word gets an empty target and
    // is dropped instead of taking its target from the next line.
    while (i < text.size()) {
      while (i < text.size() && (blank(text[i]) || text[i] == '\n'))
        ++i;
      size_t start = i;
      while (i < text.size() && !blank(text[i]) && text[i] != '\n')
        ++i;
      std::string header = text.substr(start, i - start);
      while (i < text.size() && blank(text[i]))
        ++i;
      start = i;
      while (i < text.size() && !blank(text[i]) && text[i] != '\n')
        ++i;
      std::string target = text.substr(start, i - start);
      while (i < text.size() && text[i] != '\n')
        ++i;
      if (header.empty() || target.empty())
        continue;
      // A relative target is taken from the directory of the map: in "inc", the line "longname.h
      // ln.h" maps longname.h to "inc/ln.h". An absolute target is kept as it is.
      if (target[0] != '/')
        target = prefix + target;
      map.push_back(strdup_or_exit(header.c_str()));
      map.push_back(strdup_or_exit(target.c_str()));
    }
  }
  // The null ends the pairs. It is stored even when the file is missing or empty, so name_map
  // becomes non-null and the directory is not read again at the next lookup.
  map.push_back(nullptr);
  dir->name_map = static_cast<char**>(malloc_or_exit(map.size() * sizeof(char*)));
  std::copy(map.begin(), map.end(), dir->name_map);
  // Maps of owned directories are freed with the directory. Other maps are listed separately,
  // because teardown must free the map but not the client's directory. A map in both places would
  // be freed twice.
  file_layer_extra* x = extra(reader);
  if (std::find(x->owned_dirs.begin(), x->owned_dirs.end(), dir) == x->owned_dirs.end())
    x->client_name_maps.push_back(dir->name_map);
}

// Tries the name in the map of its directory, then moves one leading component at a time into the
// directory. For "sys/stat.h" in "inc" it looks for "sys/stat.h" in the map of "inc", then for
// "stat.h" in that of "inc/sys/". With no match it returns the plain joined path. The caller owns
// the result.
char* remap_header_name(cpp_processor* reader, cpp_source_file* file) {
  cpp_search_dir* dir = file->dir;
  const char* name = file->name;
  for (;;) {
    if (dir->name_map == nullptr)
      read_header_map(reader, dir);
    for (char** m = dir->name_map; *m != nullptr; m += 2)
      if (std::strcmp(m[0], name) == 0)
        return strdup_or_exit(m[1]);
    // The search for a slash starts at the second character, so a leading slash does not yield an
    // empty component. The test for an empty name keeps it from starting beyond the terminator.
    const char* slash = name[0] != '\0' ? std::strchr(name + 1, '/') : nullptr;
    if (slash == nullptr)
      break;
    std::string sub = std::string(dir->name);
    if (!sub.empty() && sub.back() != '/')
      sub += '/';
    sub.append(name, static_cast<size_t>(slash - name) + 1);
    dir = lookup_search_dir(reader, sub.c_str(), dir->system_kind);
    name = slash + 1;
  }
  return join_path(file->dir->name, file->name);
}

bool defined_as_macro(const cpp_ident_node* node) {
  return node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO;
}

} // namespace

// ---- Set-up ----

void init_file_layer(cpp_processor* reader) {
  reader->file_hash = open_hash_create_with_allocator(initial_table_slots, entry_hash, entry_eq,
                                                      nullptr, calloc_or_exit, std::free);
  reader->dir_hash = open_hash_create_with_allocator(initial_table_slots, entry_hash, entry_eq,
                                                     nullptr, calloc_or_exit, std::free);
  reader->missing_paths =
      open_hash_create_with_allocator(initial_table_slots, open_hash_hash_string,
                                      open_hash_eq_string, nullptr, calloc_or_exit, std::free);
  _obstack_begin(&reader->file_arena, 0, 0, malloc_or_exit, std::free);
  reader->lookup_entry_pool = nullptr;
  reader->file_extra = new file_layer_extra;
  reader->no_search_path.name = "";
  reader->no_search_path.name_length = 0;
  // A name that uses no search path (an absolute name, the main file as given) is tried
  // as it stands and nowhere else.
  reader->no_search_path.next = nullptr;
}

void teardown_file_layer(cpp_processor* reader) {
  // A null file_hash marks a layer that is not set up. It is also the state left at the end of
  // this function, so a second call does nothing.
  if (reader->file_hash == nullptr)
    return;
  for (cpp_source_file* f = reader->all_files; f != nullptr;) {
    cpp_source_file* next = f->next_file;
    free_file_record(f);
    f = next;
  }
  reader->all_files = nullptr;
  reader->main_file = nullptr;
  for (lookup_entry_block* block = reader->lookup_entry_pool; block != nullptr;) {
    lookup_entry_block* next = block->next;
    std::free(block);
    block = next;
  }
  reader->lookup_entry_pool = nullptr;
  file_layer_extra* x = extra(reader);
  // Only the strings and arrays are freed here. The directories they were read for belong to the
  // client or are embedded in the reader.
  for (char** map : x->client_name_maps) {
    for (char** m = map; *m != nullptr; ++m)
      std::free(*m);
    std::free(map);
  }
  for (cpp_search_dir* d : x->owned_dirs) {
    if (d->name_map != nullptr)
      for (char** m = d->name_map; *m != nullptr; ++m)
        std::free(*m);
    std::free(d->name_map);
    std::free(const_cast<char*>(d->name));
    std::free(d);
  }
  delete x;
  reader->file_extra = nullptr;
  open_hash_delete(reader->file_hash);
  open_hash_delete(reader->dir_hash);
  open_hash_delete(reader->missing_paths);
  obstack_free(&reader->file_arena, nullptr);
  reader->file_hash = reader->dir_hash = reader->missing_paths = nullptr;
}

void list_file_dependency(cpp_processor* reader, const cpp_source_file* file) {
  // A record without an inode (never opened) is listed by its path alone.
  if (file->status.st_ino != 0 &&
      !extra(reader)->listed_dependencies.emplace(file->status.st_dev, file->status.st_ino).second)
    return;
  deps_push_dependency(cpp_get_deps(reader), file->path);
}

const char* intern_file_name(cpp_processor* reader, const char* name) {
  return extra(reader)->line_names.insert(name).first->c_str();
}

uint64_t file_layer_open_count() {
  return open_count;
}

void set_file_open_function(file_open_function open) {
  open_path = open != nullptr ? open : system_open;
}

void cpp_set_search_chains(cpp_processor* reader, cpp_search_dir* quote, cpp_search_dir* bracket,
                           cpp_search_dir* embed, bool quote_ignores_source_dir) {
  // The bracket chain is meant to be a tail of the quote chain: with A, B, C and bracket at B,
  // quoted names search all three and angled names search B and C. A null bracket leaves the
  // angled chain empty.
  reader->quote_chain = reader->bracket_chain = quote;
  reader->quote_ignores_source_dir = quote_ignores_source_dir;
  for (cpp_search_dir* d = quote; d != nullptr; d = d->next) {
    if (d == bracket)
      reader->bracket_chain = bracket;
    d->name_length = static_cast<uint32_t>(std::strlen(d->name));
    d->name_map = nullptr;
  }
  if (bracket == nullptr)
    reader->bracket_chain = nullptr;
  reader->embed_chain = embed;
  for (cpp_search_dir* d = embed; d != nullptr; d = d->next) {
    d->name_length = static_cast<uint32_t>(std::strlen(d->name));
    d->name_map = nullptr;
  }
}

// Finds or creates the directory record for a name. Records are shared, so two files in the same
// directory start their quoted lookups from the same pointer, and find_entry can match it by
// address.
cpp_search_dir* lookup_search_dir(cpp_processor* reader, const char* name, uint8_t system_kind) {
  lookup_entry* head = entry_chain(reader->dir_hash, name);
  for (lookup_entry* e = head; e != nullptr; e = e->next)
    if (e->dir->system_kind == system_kind)
      return e->dir;
  if (head != nullptr)
    return head->dir;
  auto* dir = static_cast<cpp_search_dir*>(calloc_or_exit(1, sizeof(cpp_search_dir)));
  // After this directory a search goes on through the quote chain, which gives a quoted include
  // its order: the including file's directory first, then the configured ones. The link is fixed
  // at creation, so the chains should be set before lookups begin.
  dir->next = reader->quote_chain;
  dir->name = strdup_or_exit(name);
  dir->name_length = static_cast<uint32_t>(std::strlen(name));
  dir->system_kind = system_kind;
  extra(reader)->owned_dirs.push_back(dir);
  lookup_entry* entry = push_entry(reader, reader->dir_hash, name);
  entry->dir = dir;
  entry->location = reader->line_table->highest_location;
  return dir;
}

// ---- Opening and reading ----

bool open_source_file(cpp_source_file* file) {
  ++open_count;
  // An empty path means standard input. Its descriptor 0 is the reason that closing code in this
  // layer tests for values above 0.
  if (file->path[0] == '\0') {
    file->fd = 0;
  } else {
    file->fd = open_path(file->path, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0666);
  }
  if (file->fd >= 0) {
    if (fstat(file->fd, &file->status) == 0) {
      if (!S_ISDIR(file->status.st_mode)) {
        file->error_number = 0;
        return true;
      }
      // A directory with the wanted name counts as a missing file, so the search moves on to the
      // next directory instead of stopping with an error.
      errno = ENOENT;
    }
    if (file->fd > 0)
      close(file->fd);
    file->fd = -1;
  } else if (errno == ENOTDIR) {
    // ENOTDIR arises when a component of the path is an ordinary file. For a search that is the
    // same as a missing file, and find_file continues only on ENOENT.
    errno = ENOENT;
  }
  file->error_number = errno;
  return false;
}

// Reads the open descriptor and converts the text, leaving the result in the record. With a null
// reader it works silently, which reread_contents uses for comparisons. It does not close the
// descriptor; the callers do.
bool read_source_file(cpp_processor* reader, cpp_source_file* file, location_t location,
                      const char* input_charset) {
  if (S_ISBLK(file->status.st_mode)) {
    if (reader != nullptr)
      cpp_report_with_line(reader, level_error, location, 0, "%s is a block device", file->path);
    return false;
  }
  bool regular = S_ISREG(file->status.st_mode);
  uint8_t* block;
  size_t capacity;
  size_t total;
  if (!read_whole_file(file->fd, file->status, &block, &capacity, &total)) {
    if (reader != nullptr)
      cpp_report_errno_filename(reader, level_error, file->path, location);
    return false;
  }
  // Only a regular file has a size to hold it to; a pipe or a terminal does not. The shorter text
  // is still used, so this is a warning and not a failure.
  if (regular && total < static_cast<size_t>(file->status.st_size) && reader != nullptr)
    cpp_report_with_line(reader, level_warning, location, 0, "%s is shorter than expected",
                         file->path);
  uint8_t* start = nullptr;
  size_t converted = 0;
  const uint8_t* text =
      convert_input_to_utf8(reader, input_charset, block, capacity, total, &start, &converted);
  file->buffer = text;
  file->buffer_start = start;
  // From here on st_size is the length of the converted text and not the size on disk. Stacking,
  // digests and the comparison of contents all use it as the length of the buffer.
  file->status.st_size = static_cast<off_t>(converted);
  file->buffer_valid = text != nullptr;
  // A digest belongs to the buffer it was computed from, so new contents make the old one invalid.
  file->digest_valid = false;
  return file->buffer_valid;
}

// Expects errno to hold the cause, and callers with a stored error set it first. Depending on the
// dependency options, the missing file becomes a dependency, a fatal error or a warning.
void report_open_failure(cpp_processor* reader, cpp_source_file* file, bool angle,
                         location_t location) {
  file->error_number = errno;
  int system = 0;
  cpp_input_buffer* b = reader->current_buffer;
  if (b != nullptr && b->system_level != 0 &&
      reader->line_table->highest_line >
          linemap_last_ordinary_map(reader->line_table)->start_location)
    system = 1;
  const cpp_option_set& o = reader->options;
  // Style 0 lists nothing, style 1 lists user headers and style 2 system headers too. A quoted
  // include from a user file compares 1 > 0 and is listed under style 1; an angled one compares 1
  // > 1 and is not.
  bool print_dep = o.deps_style > static_cast<uint32_t>(angle || system);
  const char* shown = file->path != nullptr ? file->path : file->name;
  // With this option a missing header is taken as a file still to be generated: it is listed under
  // the name as written, and the run continues. If preprocessed output is needed as well, the
  // error is still fatal.
  if (print_dep && o.deps_missing_files && errno == ENOENT) {
    deps_push_dependency(cpp_get_deps(reader), file->name);
    if (o.deps_need_preprocessor_output)
      cpp_report_errno_filename(reader, level_fatal, shown, location);
    return;
  }
  if (o.deps_style == 0 || print_dep || o.deps_need_preprocessor_output)
    cpp_report_errno_filename(reader, level_fatal, shown, location);
  else
    cpp_report_errno_filename(reader, level_warning, shown, location);
}

// ---- Search ----

const char* file_dir_name(cpp_source_file* file) {
  if (file->dir_name == nullptr) {
    const char* slash = std::strrchr(file->path, '/');
    // The slash is kept, so "src/a.c" gives "src/" with length 4, while "a.c" gives an empty
    // string. The result is cached in the record and is not recomputed if the path changes later.
    size_t length = slash != nullptr ? static_cast<size_t>(slash - file->path) + 1 : 0;
    file->dir_name = static_cast<char*>(malloc_or_exit(length + 1));
    std::memcpy(file->dir_name, file->path, length);
    file->dir_name[length] = '\0';
  }
  return file->dir_name;
}

// Picks the directory where a search begins; the next links from there decide the rest. Null means
// that there is nowhere to search, which is reported unless quiet is set. Absolute and empty names
// get the directory that has no successor.
cpp_search_dir* choose_start_dir(cpp_processor* reader, const char* name, bool angle,
                                 include_kind kind, bool quiet) {
  if (name[0] == '/' || name[0] == '\0')
    return &reader->no_search_path;
  cpp_source_file* current =
      reader->current_buffer != nullptr ? reader->current_buffer->file : reader->main_file;
  cpp_search_dir* dir = nullptr;
  // The search resumes after the directory in which the current file was found. A file that was
  // not found through a search path has no such position, so the directive is then handled by the
  // ordinary rules below.
  if (kind == include_next_directive && current != nullptr && current->dir != nullptr &&
      current->dir != &reader->no_search_path) {
    dir = current->dir->next;
  } else if (angle) {
    dir = kind == include_embed ? reader->embed_chain : reader->bracket_chain;
  } else if (kind == include_command_line) {
    return lookup_search_dir(reader, "./", 0);
  } else if (reader->quote_ignores_source_dir && kind != include_embed) {
    dir = reader->quote_chain;
  } else {
    if (current == nullptr)
      return &reader->no_search_path;
    // The directory inherits the level of the including buffer, so a new record for a system
    // header's own directory is marked as system too.
    uint8_t level = reader->current_buffer != nullptr ? reader->current_buffer->system_level : 0;
    return lookup_search_dir(reader, file_dir_name(current), level);
  }
  if (dir == nullptr && !quiet)
    cpp_report(reader, level_error, "no include path in which to search for %s", name);
  return dir;
}

// Returns the record for a name searched from a start directory, made once and then served from
// the cache. A missing file also gets a record, with ENOENT in error_number, so callers must check
// that field. Null comes back for a null start or for a preinclude that was not found.
cpp_source_file* find_file(cpp_processor* reader, const char* name, cpp_search_dir* start,
                           bool angle, find_kind kind, location_t location) {
  if (start == nullptr) {
    cpp_report(reader, level_internal, "NULL directory in %<find_file%>");
    return nullptr;
  }
  bool is_embed = is_embed_kind(kind);
  if (lookup_entry* e = find_entry(reader, name, start, is_embed)) {
    cpp_source_file* file = e->file;
    // A probe such as __has_include stored this failure without a message. The first real include
    // reports it, with errno restored for the report, and clears the flag so that it is reported
    // once.
    if (file->deferred_error && (kind == find_normal || kind == find_embed)) {
      errno = file->error_number;
      report_open_failure(reader, file, angle, location);
      file->deferred_error = false;
    }
    return file;
  }
  cpp_source_file* file = new_file_record(start, name);
  if (kind == find_preinclude) {
    file->implicit_preinclude = true;
  } else {
    // Files included from an implicit preinclude count as preincludes themselves.
    // check_file_for_pch skips such records, so they do not prevent the first header of the main
    // file from using a precompiled one.
    file->implicit_preinclude = reader->current_buffer != nullptr &&
                                reader->current_buffer->file != nullptr &&
                                reader->current_buffer->file->implicit_preinclude;
    file->is_embed = is_embed;
  }
  bool found = false;
  bool passed_bracket = false, passed_quote = false, passed_embed = false;
  file_layer_extra* x = extra(reader);
  x->seen_invalid_pch = false;
  // A fake include needs no file on disk. dont_read makes stack_source_file refuse it, while the
  // cached entry makes the name count as seen.
  if (kind == find_fake) {
    file->dont_read = true;
    found = true;
  }
  while (!found) {
    cpp_search_dir* dir = file->dir;
    char* path;
    if (reader->options.remap_header_names)
      path = remap_header_name(reader, file);
    else if (dir->construct != nullptr)
      path = dir->construct(file->name, dir);
    else
      path = join_path(dir->name, file->name);
    if (path != nullptr) {
      if (reader->options.canonical_system_paths && dir->system_kind != 0) {
        char* real = realpath(path, nullptr);
        // The resolved path is used only when it is shorter: "/usr/lib/../include/a.h" may become
        // "/usr/include/a.h", but a link to a longer path keeps its spelling. realpath returns
        // null for a missing file, and freeing null does nothing.
        if (real != nullptr && std::strlen(real) < std::strlen(path)) {
          std::free(path);
          path = real;
        } else {
          std::free(real);
        }
      }
      set_path(file, path);
      if (path_is_missing(reader, file->path)) {
        file->error_number = ENOENT;
      } else if (check_file_for_pch(reader, file)) {
        // The precompiled header is tried before the source itself is opened. In that case the
        // record's descriptor is that of the precompiled file and its pch_name is set.
        found = true;
      } else if (open_source_file(file)) {
        found = true;
      } else if (file->error_number == ENOENT) {
        note_missing_path(reader, file->path);
      } else {
        // A probe remembers the failure; a later #include or #embed reports it.
        if (kind == find_has_include || kind == find_has_embed)
          file->deferred_error = true;
        else
          report_open_failure(reader, file, angle, location);
        // An error other than a missing file, such as a refused permission, ends the search here.
        // A file of the same name further along the chain is not picked up in its place.
        found = true;
      }
    } else {
      set_path(file, nullptr);
      file->path = nullptr;
      file->error_number = ENOENT;
    }
    if (found)
      break;
    cpp_search_dir* next;
    // A directory made for a source file continues into the quote chain, which is wrong for
    // #embed. After the first directory, an embed search therefore switches to the embed chain. A
    // name that uses no search path has no continuation.
    if (is_embed && dir == start && start != reader->embed_chain &&
        start != &reader->no_search_path)
      next = reader->embed_chain;
    else
      next = dir->next;
    if (next == nullptr)
      break;
    if (next == reader->bracket_chain)
      passed_bracket = true;
    if (next == reader->quote_chain)
      passed_quote = true;
    if (next == reader->embed_chain)
      passed_embed = true;
    file->dir = next;
    // The rest of this search was already made from that directory. The new record is dropped, the
    // old one is shared, and an entry for the original start makes the next lookup direct. The new
    // record is in no list or table yet, so freeing it leaves nothing pointing at it.
    if (lookup_entry* e = find_entry(reader, name, next, is_embed)) {
      free_file_record(file);
      file = e->file;
      add_entry(reader, name, start, location, file);
      return file;
    }
  }
  if (file->path == nullptr)
    file->path = file->name;
  if (found) {
    if (file->fd >= 0 || file->pch_name != nullptr || file->dont_read || file->error_number != 0) {
      file->next_file = reader->all_files;
      reader->all_files = file;
    }
  } else {
    // Nothing was found: the last directory's candidate is no path of this file, and a
    // report names the file as it was written.
    set_path(file, nullptr);
    if (!is_embed && reader->hooks.find_missing_header != nullptr) {
      // The client may supply a path of its own and change the directory through the pointer. The
      // record takes over the returned string and releases it with free.
      const char* alt = reader->hooks.find_missing_header(reader, name, &file->dir);
      if (alt != nullptr) {
        set_path(file, const_cast<char*>(alt));
        if (open_source_file(file))
          found = true;
        else
          set_path(file, nullptr);
      }
    }
    if (!found) {
      if (x->seen_invalid_pch) {
        cpp_report(reader, level_error, "one or more PCH files were found, but they were invalid");
        if (!reader->options.warn_invalid_pch)
          cpp_report(reader, level_note, "use %<-Winvalid-pch%> for more information");
      }
      // A missing preinclude is no error. Its record is freed before an entry is made, so the
      // cache does not remember the failure as a file.
      if (kind == find_preinclude) {
        free_file_record(file);
        return nullptr;
      }
      file->error_number = ENOENT;
      if (kind == find_has_include || kind == find_has_embed) {
        file->deferred_error = true;
      } else {
        errno = ENOENT;
        report_open_failure(reader, file, angle, location);
      }
    }
    file->next_file = reader->all_files;
    reader->all_files = file;
  }
  add_entry(reader, name, start, location, file);
  // The answer also holds for searches that begin at a chain head passed on the way. If "a.h" goes
  // through src/, A, B and C and is found in C, with the quote chain at A and the bracket chain at
  // B, entries are added for A and B, and a later <a.h> is answered from the cache.
  for (auto [passed, head] :
       {std::pair{passed_bracket, reader->bracket_chain},
        std::pair{passed_quote, reader->quote_chain}, std::pair{passed_embed, reader->embed_chain}})
    if (passed && head != nullptr && head != start && head != file->dir)
      add_entry(reader, name, head, location, file);
  return file;
}

uint32_t current_line(line_table_record* set) {
  const ordinary_map* map = linemap_last_ordinary_map(set);
  if (map == nullptr)
    return 1;
  // The bits below the line number hold column and range, so the shift turns a location difference
  // into lines. With to_line 10, 7 such bits and highest_line 256 above the start of the map, 256
  // >> 7 is 2 and the result is 12.
  return map->to_line + static_cast<uint32_t>((set->highest_line - map->start_location) >>
                                              map->column_and_range_bits);
}

bool cpp_file_seen(cpp_processor* reader, const char* name) {
  // The name is compared as it was written in the include, not as the path found. Records with an
  // error are passed over, so a failed lookup does not count as seen.
  for (lookup_entry* e = entry_chain(reader->file_hash, name); e != nullptr; e = e->next)
    if (e->start != nullptr && e->file->error_number == 0)
      return true;
  return false;
}

bool cpp_file_seen_before(cpp_processor* reader, const char* name, location_t location) {
  // An ad hoc location is an index into a side table and has no source order, so it is replaced by
  // its underlying locus before the comparison below.
  if (is_adhoc_location(location))
    location = adhoc_locus(reader->line_table, location);
  for (lookup_entry* e = entry_chain(reader->file_hash, name); e != nullptr; e = e->next)
    if (e->start != nullptr && e->file->error_number == 0 && e->location <= location)
      return true;
  return false;
}

bool has_header(cpp_processor* reader, const char* name, bool angle, include_kind kind) {
  cpp_search_dir* start = choose_start_dir(reader, name, angle, kind, true);
  if (start == nullptr)
    return false;
  cpp_source_file* file = find_file(reader, name, start, angle, find_has_include, 0);
  // Anything but ENOENT counts as present. A file that exists but cannot be opened gives true
  // here, and the stored error is reported if it is included later.
  return file != nullptr && file->error_number != ENOENT;
}

// Gives 1 when the named file is newer than the current one, 0 when it is not, and -1 when it
// cannot be found or opened. Equal times give 0.
int compare_file_dates(cpp_processor* reader, const char* name, bool angle) {
  cpp_search_dir* start = choose_start_dir(reader, name, angle, include_directive, false);
  if (start == nullptr)
    return -1;
  // Looked up quietly: a missing file is the caller's warning, not a fatal error.
  cpp_source_file* file = find_file(reader, name, start, angle, find_has_include, 0);
  if (file == nullptr || file->error_number != 0)
    return -1;
  // Only the date was needed. If the file is included later, stack_source_file sees the -1 and
  // opens it again.
  if (file->fd > 0) {
    close(file->fd);
    file->fd = -1;
  }
  cpp_input_buffer* b = reader->current_buffer;
  time_t current = b != nullptr && b->file != nullptr ? b->file->status.st_mtime : 0;
  return file->status.st_mtime > current ? 1 : 0;
}

cpp_source_file* find_header_unit(cpp_processor* reader, const char* name, bool angle,
                                  location_t location) {
  cpp_search_dir* dir = choose_start_dir(reader, name, angle, include_directive, false);
  if (dir == nullptr)
    return nullptr;
  return find_file(reader, name, dir, angle, find_normal, location);
}

const char* cpp_probe_header_unit(cpp_processor* reader, const char* name, bool angle,
                                  location_t location) {
  cpp_source_file* file = find_header_unit(reader, name, angle, location);
  return file != nullptr && file->error_number == 0 ? file->path : nullptr;
}

void cpp_forget_files(cpp_processor* reader) {
  teardown_file_layer(reader);
  init_file_layer(reader);
}

void fake_include(cpp_processor* reader, const char* name) {
  file_layer_extra* x = extra(reader);
  // Fake names start from a directory that ordinary searches do not use, so a real include of the
  // same name still looks on disk. cpp_file_seen ignores the directory and finds them.
  if (x->private_dir == nullptr) {
    x->private_dir = static_cast<cpp_search_dir*>(calloc_or_exit(1, sizeof(cpp_search_dir)));
    x->private_dir->name = strdup_or_exit("");
    x->owned_dirs.push_back(x->private_dir);
  }
  find_file(reader, name, x->private_dir, false, find_fake, 0);
}

// ---- Stacking ----

namespace {

// The loaded precompiled-header file table.
struct pch_entry {
  int64_t size;
  uint8_t digest[16];
  uint8_t once_only;
  uint8_t pad[7];
};
// Entries are written, read and compared as raw bytes, so the layout must have no hidden padding:
// 8 + 16 + 1 + 7 = 32. The explicit pad is zeroed when an entry is built, or equal entries could
// compare as different.
static_assert(sizeof(pch_entry) == 32);
struct pch_table {
  uint64_t count;
  uint8_t have_once_only;
  std::vector<pch_entry> entries;
};
// Shared by all readers in the process and kept when a reader's file layer is torn down. A
// successful load replaces it.
pch_table* loaded_table;

int compare_entries(const pch_entry& a, const pch_entry& b) {
  return std::memcmp(&a, &b, sizeof a);
}

// The digest of the contents, from the buffer while it is valid (the lexer cleans lines in
// place once the buffer is stacked).
const uint8_t* file_digest(cpp_source_file* file) {
  if (!file->digest_valid) {
    md5_digest_buffer(file->buffer, static_cast<size_t>(file->status.st_size), file->digest);
    file->digest_valid = true;
  }
  return file->digest;
}

bool in_pch_table(cpp_source_file* file, bool import) {
  // An #import matches any file in the table, but an #include matches only once-only files. When
  // the table has none of those, the digest need not be computed.
  if (loaded_table == nullptr || !(import || loaded_table->have_once_only))
    return false;
  // The 24 bytes compared below are the size (8) and the digest (16), without the once-only flag.
  // The order is that of raw bytes and not of numeric sizes; it only has to agree with the sort in
  // save_file_table.
  pch_entry key{};
  key.size = static_cast<int64_t>(file->status.st_size);
  std::memcpy(key.digest, file_digest(file), sizeof key.digest);
  // The entries are sorted by their bytes: those of this size and digest are together.
  auto first = std::lower_bound(
      loaded_table->entries.begin(), loaded_table->entries.end(), key,
      [](const pch_entry& e, const pch_entry& k) { return std::memcmp(&e, &k, 24) < 0; });
  for (auto it = first; it != loaded_table->entries.end() && std::memcmp(&*it, &key, 24) == 0; ++it)
    if (import || it->once_only)
      return true;
  return false;
}

// The contents of another record, read again into a temporary record for a comparison (its
// own buffer is gone once stacked); null when it cannot be read. The record keeps the digest.
cpp_source_file* reread_contents(cpp_source_file* file, const char* input_charset) {
  cpp_source_file* temp = new_file_record(file->dir, file->name);
  set_path(temp, strdup_or_exit(file->path));
  if (!open_source_file(temp) || !read_source_file(nullptr, temp, 0, input_charset)) {
    free_file_record(temp);
    return nullptr;
  }
  close(temp->fd);
  temp->fd = -1;
  std::memcpy(file->digest, file_digest(temp), sizeof file->digest);
  file->digest_valid = true;
  return temp;
}

// Whether the other record holds the same contents as the file, whose buffer is valid. The
// digests rule out different contents (so a file is read again at most once, however many
// records share its size and time); equal digests are confirmed byte by byte.
bool same_contents(cpp_source_file* file, cpp_source_file* other, const char* input_charset) {
  cpp_source_file* temp = nullptr;
  if (!other->buffer_valid && !other->digest_valid &&
      (temp = reread_contents(other, input_charset)) == nullptr)
    return false;
  // While the other buffer is valid its digest is computed from it. Otherwise the digest is
  // already in the record, either from an earlier use or from the reading just above.
  const uint8_t* digest = other->buffer_valid ? file_digest(other) : other->digest;
  bool same = std::memcmp(file_digest(file), digest, sizeof other->digest) == 0;
  // The digest was known from before, so nothing has been read yet. Equal digests now need the
  // bytes for the final comparison.
  if (same && !other->buffer_valid && temp == nullptr &&
      (temp = reread_contents(other, input_charset)) == nullptr)
    return false;
  if (same) {
    const cpp_source_file* holder = other->buffer_valid ? other : temp;
    same =
        holder->status.st_size == file->status.st_size &&
        std::memcmp(file->buffer, holder->buffer, static_cast<size_t>(file->status.st_size)) == 0;
  }
  if (temp != nullptr)
    free_file_record(temp);
  return same;
}

bool identical_once_only_seen(cpp_processor* reader, cpp_source_file* file, bool import) {
  // Until some file has been marked once-only there is nothing to match, and this saves walking
  // all records at every include.
  if (!reader->seen_once_only)
    return false;
  for (cpp_source_file* f = reader->all_files; f != nullptr; f = f->next_file) {
    if (f == file || f->is_embed || f->error_number != 0 || (!import && !f->once_only))
      continue;
    // Time and size are cheap to compare and rule out most files before any contents are read.
    // Copies of one header with different modification times are therefore treated as different
    // files.
    if (f->status.st_mtime != file->status.st_mtime || f->status.st_size != file->status.st_size)
      continue;
    if (same_contents(file, f, reader->options.input_charset))
      return true;
  }
  return false;
}

} // namespace

void mark_once_only(cpp_processor* reader, cpp_source_file* file) {
  reader->seen_once_only = 1;
  file->once_only = true;
}

bool stack_source_file(cpp_processor* reader, cpp_source_file* file, include_kind kind,
                       location_t location) {
  // Marks the file as textual. stack_include_file asks the translation hook only while this field
  // is 0, so the decision holds for later includes of the file.
  file->header_unit = -1;
  if (!file->buffer_valid) {
    if (file->dont_read || file->error_number != 0)
      return false;
    if (file->fd < 0 && !open_source_file(file)) {
      report_open_failure(reader, file, false, location);
      return false;
    }
    read_source_file(reader, file, location, reader->options.input_charset);
    if (file->fd > 0)
      close(file->fd);
    file->fd = -1;
    // A failed read is remembered, so a later include of the same file returns false at once and
    // does not repeat the message.
    file->dont_read = !file->buffer_valid;
    if (file->dont_read)
      return false;
  }
  bool import = kind == include_import;
  if (in_pch_table(file, import)) {
    mark_once_only(reader, file);
    return false;
  }
  if (identical_once_only_seen(reader, file, import))
    return false;

  cpp_input_buffer* current = reader->current_buffer;
  // The level can rise through nested includes but not fall: a header from a directory of level 0
  // that is included by a level 1 system header is itself given level 1.
  uint8_t level = std::max<uint8_t>(file->dir != nullptr ? file->dir->system_kind : 0,
                                    current != nullptr ? current->system_level : 0);
  bool system = level != 0;
  const cpp_option_set& o = reader->options;
  // The same threshold as in report_open_failure, here for a file that exists. stack_count is
  // still 0 at the first stacking, so this must come before the increment below.
  if (o.deps_style > static_cast<uint32_t>(system) && file->stack_count == 0 &&
      (file != reader->main_file || !o.deps_ignore_main_file))
    list_file_dependency(reader, file);

  file->stack_count++;
  // The input buffer now uses this memory and the lexer changes it in place, so the text no longer
  // counts as the file's contents. A second include has to read the file again.
  file->buffer_valid = false;
  cpp_input_buffer* buffer =
      cpp_push_text_buffer(reader, file->buffer, static_cast<size_t>(file->status.st_size),
                           o.already_preprocessed && !o.directives_only);
  buffer->system_level = level;
  buffer->file = file;
  buffer->block_to_free = file->buffer_start;

  // Looking for an include guard starts afresh with each file. finish_file_buffer reads these two
  // fields when the file ends.
  reader->guard_still_valid = 1;
  reader->guard_macro = nullptr;

  line_table_record* set = reader->line_table;
  if ((kind == include_directive || kind == include_next_directive || kind == include_import) &&
      file->pch_name == nullptr && set->highest_location < LINE_MAP_MAX_LOCATION_WITH_COLS)
    set->highest_location--;
  notify_file_change(reader, LC_ENTER, file->path, kind == include_pre_main ? 0 : 1, level);
  return true;
}

bool stack_include_file(cpp_processor* reader, const char* name, bool angle, include_kind kind,
                        location_t location) {
  cpp_search_dir* dir = choose_start_dir(reader, name, angle, kind, false);
  if (dir == nullptr)
    return false;
  cpp_source_file* file = find_file(
      reader, name, dir, angle, kind == include_default ? find_preinclude : find_normal, location);
  if (file == nullptr || file->once_only)
    return false;
  // Marking the file before the stack_count test also makes later plain includes skip it. The
  // once_only test above has to come first, or the first #import would reject its own file.
  if (kind == include_import) {
    mark_once_only(reader, file);
    if (file->stack_count != 0)
      return false;
  }
  // The file's guard is known from an earlier reading and is still defined, so reading it again
  // would add nothing. If the macro has been undefined since, the file is read again.
  if (file->guard_macro != nullptr && defined_as_macro(file->guard_macro))
    return false;
  if (file->pch_name != nullptr) {
    if (reader->hooks.load_pch_file != nullptr)
      reader->hooks.load_pch_file(reader, file->pch_name, file->fd, file->path);
    // The descriptor has been handed to the hook, so the record forgets it. With pch_name cleared
    // as well, a later include of this header falls through to its source text.
    file->fd = -1;
    std::free(file->pch_name);
    file->pch_name = nullptr;
    return false;
  }
  if (file->header_unit == 0 && reader->hooks.translate_include_request != nullptr &&
      (kind == include_directive || kind == include_import || kind == include_embed ||
       kind == include_command_line)) {
    const char* alternative = nullptr;
    char* text = reader->hooks.translate_include_request(reader, reader->line_table, location, file,
                                                         angle, &alternative);
    // The client offered another name in place of a translation. It is searched from the same
    // start directory, and the hook is asked once more with no place for a further alternative, so
    // this cannot loop.
    if (text == nullptr && alternative != nullptr) {
      cpp_source_file* other = find_file(reader, alternative, dir, angle, find_normal, location);
      if (other != nullptr && other->header_unit == 0) {
        text = reader->hooks.translate_include_request(reader, reader->line_table, location, other,
                                                       angle, nullptr);
        if (text != nullptr)
          file = other;
      }
    }
    if (text != nullptr) {
      if (kind != include_command_line) {
        // Lines are cleaned in place: the two newlines need a block of their own.
        auto* newlines = static_cast<uint8_t*>(calloc_or_exit(18, 1));
        newlines[0] = newlines[1] = '\n';
        cpp_push_text_buffer(reader, newlines, 2, true)->block_to_free = newlines;
      }
      // The lexer reads in 16-byte steps: the text gets zero padding after its newline.
      size_t length = std::strlen(text);
      // For a text of 10 bytes this allocates 27: the text, one newline and 16 zero bytes. The
      // pushed length is 11, so the padding is not part of the input.
      auto* copy = static_cast<uint8_t*>(calloc_or_exit(length + 17, 1));
      std::memcpy(copy, text, length);
      copy[length] = '\n';
      std::free(text);
      cpp_input_buffer* b = cpp_push_text_buffer(reader, copy, length + 1, true);
      b->block_to_free = copy;
      if (kind == include_command_line)
        b->file = file;
      // The translated file is now settled, and the once-only mark makes later includes return
      // early without asking the hook again.
      file->header_unit = 1;
      mark_once_only(reader, file);
      line_table_record* set = reader->line_table;
      if (kind == include_command_line) {
        notify_file_change(reader, LC_ENTER, file->path, 1, 0);
      } else if (kind != include_embed && set->highest_location < LINE_MAP_MAX_LOCATION_WITH_COLS) {
        set->highest_location--;
        uint32_t line = current_line(set);
        linemap_start_line(set, line > 0 ? line - 1 : 0, 127);
      }
      return true;
    }
  }
  return stack_source_file(reader, file, kind, location);
}

bool cpp_push_command_line_include(cpp_processor* reader, const char* name) {
  return stack_include_file(reader, name, false, include_command_line,
                            reader->line_table->highest_location);
}

bool cpp_push_implicit_include(cpp_processor* reader, const char* name) {
  return stack_include_file(reader, name, true, include_default,
                            reader->line_table->highest_location);
}

void cpp_announce_file_change(cpp_processor* reader, lc_reason reason, const char* name) {
  notify_file_change(reader, reason, name, 1, 0);
}

void cpp_retrofit_as_include(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  // This may be used only while the main file is the one buffer on the stack, since it changes the
  // directory and guard state of that file.
  if (buffer == nullptr || buffer->previous != nullptr || buffer->file != reader->main_file) {
    cpp_report(reader, level_internal, "cpp_retrofit_as_include");
    return;
  }
  cpp_source_file* file = reader->main_file;
  // Finds the first quote directory that is a prefix of the main file's name and ends at a slash.
  // "inc" matches "inc/a.h" because the character at index 3 is a slash, but it does not match
  // "include/a.h".
  for (cpp_search_dir* dir = reader->quote_chain; dir != nullptr; dir = dir->next)
    if (std::strncmp(file->name, dir->name, dir->name_length) == 0 &&
        file->name[dir->name_length] == '/') {
      file->dir = dir;
      if (dir->system_kind != 0)
        cpp_set_system_header(reader, true, false);
      break;
    }
  reader->guard_still_valid = 1;
  reader->guard_macro = nullptr;
}

void cpp_set_system_header(cpp_processor* reader, bool system, bool c_contents) {
  // The level is 0 for user code, 1 for a system header and 2 for a system header with C contents.
  // c_contents has no effect unless system is set.
  unsigned level = system ? (c_contents ? 2 : 1) : 0;
  reader->current_buffer->system_level = static_cast<uint8_t>(level);
  const ordinary_map* map = linemap_last_ordinary_map(reader->line_table);
  notify_file_change(reader, LC_RENAME, map->to_file, current_line(reader->line_table), level);
}

void finish_file_buffer(cpp_processor* reader, cpp_source_file* file, const uint8_t* block) {
  if (reader->guard_still_valid) {
    // The first guard found stays with the file; a later reading does not replace it. If no guard
    // was seen the field remains null, and report_missing_guards may list the file.
    if (file->guard_macro == nullptr) {
      file->guard_macro = reader->guard_macro;
      if (reader->guard_macro != nullptr && reader->guard_define != nullptr &&
          reader->hooks.suggest_spelling != nullptr) {
        const char* guard = reinterpret_cast<const char*>(reader->guard_macro->entry.spelling);
        const char* defined = reinterpret_cast<const char*>(reader->guard_define->entry.spelling);
        // The macro defined after the guard test is offered as the one candidate. The hook answers
        // only if the two spellings are close, so a plainly unrelated #define gives no warning.
        const char* candidates[] = {defined, nullptr};
        const char* close = reader->hooks.suggest_spelling(reader, guard, candidates);
        if (close != nullptr &&
            cpp_report_warning_with_line(reader, reason_header_guard, reader->guard_location, 0,
                                         "header guard %qs followed by %<#define%> of a "
                                         "different macro",
                                         guard))
          cpp_report_with_line(reader, level_note, reader->guard_define_location, 0,
                               "%qs is defined here; did you mean %qs?", defined, guard);
      }
    }
    reader->guard_still_valid = 0;
  }
  if (block != nullptr) {
    // The block is also recorded in the file, and free_file_record would free it again. Clearing
    // the fields first leaves a single owner, and it keeps buffer from pointing at freed memory.
    if (block == file->buffer_start) {
      file->buffer_start = nullptr;
      file->buffer = nullptr;
      file->buffer_valid = false;
    }
    std::free(const_cast<uint8_t*>(block));
  }
}

void report_missing_guards(cpp_processor* reader) {
  struct walk {
    cpp_processor* reader;
    std::vector<std::string> paths;
  } w{reader, {}};
  open_hash_traverse_noresize(
      reader->file_hash,
      [](void** slot, void* data) {
        auto* w = static_cast<walk*>(data);
        for (auto* e = static_cast<lookup_entry*>(*slot); e != nullptr; e = e->next) {
          cpp_source_file* f = e->file;
          // Lists files that were stacked exactly once and have neither a guard nor a once-only
          // mark. Files stacked more often are left out, as a repeated reading may be intended.
          if (e->start != nullptr && !f->once_only && f->guard_macro == nullptr &&
              f->stack_count == 1 && f != w->reader->main_file)
            w->paths.emplace_back(f->path);
        }
        return 1;
      },
      &w);
  std::vector<std::string>& paths = w.paths;
  std::sort(paths.begin(), paths.end());
  // One file can have several entries, one for each start directory, so its path is collected more
  // than once. unique removes only neighbours, which is why the sort comes first.
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  if (paths.empty())
    return;
  std::fputs(pp_translate("Multiple include guards may be useful for:\n"), stderr);
  for (const std::string& p : paths)
    std::fprintf(stderr, "%s\n", p.c_str());
}

// Writes a 16-byte header followed by the sorted entries of 32 bytes, so three files take 112
// bytes. Everything is collected before the first write, and a file that cannot be opened leaves
// the stream untouched. Numbers are stored in the machine's own byte order.
bool save_file_table(cpp_processor* reader, FILE* stream) {
  std::vector<pch_entry> entries;
  uint8_t have_once_only = 0;
  for (cpp_source_file* f = reader->all_files; f != nullptr; f = f->next_file) {
    // Only files that were really used as input belong in the table. Fake includes, failed lookups
    // and files that were merely probed are left out.
    if (f->dont_read || f->error_number != 0 || f->stack_count == 0)
      continue;
    pch_entry e{};
    e.once_only = f->once_only;
    have_once_only |= e.once_only;
    if (f->buffer_valid) {
      e.size = static_cast<int64_t>(f->status.st_size);
      std::memcpy(e.digest, file_digest(f), sizeof e.digest);
    } else {
      FILE* in = std::fopen(f->path, "rb");
      if (in == nullptr) {
        report_open_failure(reader, f, false, 0);
        return false;
      }
      md5_digest_stream(in, e.digest);
      std::fclose(in);
      e.size = static_cast<int64_t>(f->status.st_size);
    }
    entries.push_back(e);
  }
  // in_pch_table searches by halves, and load_file_table keeps the order of the stream, so the
  // sort has to happen here.
  std::sort(entries.begin(), entries.end(),
            [](const pch_entry& a, const pch_entry& b) { return compare_entries(a, b) < 0; });
  uint8_t header[16] = {};
  uint64_t count = entries.size();
  std::memcpy(header, &count, 8);
  header[8] = have_once_only;
  if (std::fwrite(header, 1, 16, stream) != 16)
    return false;
  return entries.empty() ||
         std::fwrite(entries.data(), sizeof(pch_entry), entries.size(), stream) == entries.size();
}

bool load_file_table(cpp_processor*, FILE* stream) {
  uint8_t header[16];
  if (std::fread(header, 1, 16, stream) != 16)
    return false;
  auto* table = new pch_table;
  std::memcpy(&table->count, header, 8);
  table->have_once_only = header[8];
  // The count comes from a file that may be corrupt: entries are kept only as they are
  // read, so a count beyond the stream fails the read instead of the memory.
  for (uint64_t i = 0; i < table->count; ++i) {
    pch_entry entry;
    if (std::fread(&entry, sizeof entry, 1, stream) != 1) {
      delete table;
      return false;
    }
    table->entries.push_back(entry);
  }
  // The old table is replaced only after the whole new one has been read, so a short stream leaves
  // the loaded table as it was.
  delete loaded_table;
  loaded_table = table;
  return true;
}

// ---- The main file and the end of the run ----

namespace {

// The next token of the lexer, without running a directive at a "#".
const cpp_lexeme* lex_plain(cpp_processor* reader) {
  // The slot limit is checked before a token is taken, so that next_slot always points into a run.
  // Tokens that were backed up already lie in the slots and are returned without scanning.
  if (reader->next_slot == reader->current_run->limit) {
    reader->current_run = next_token_run(reader->current_run);
    reader->next_slot = reader->current_run->base;
  }
  if (reader->lookahead_count != 0) {
    reader->lookahead_count--;
    return reader->next_slot++;
  }
  return scan_one_token(reader);
}

// After the first line marker of preprocessed input: a marker naming "DIR//" is the
// working directory, handed to the client and consumed.
void read_working_directory_line(cpp_processor* reader) {
  cpp_input_buffer* b = reader->current_buffer;
  const uint8_t* p = b->next_line;
  if (b->text_end - p <= 4 || p[0] != '#' || p[1] != ' ' || (p[2] != '0' && p[2] != '1') ||
      p[3] != ' ')
    return;
  // Reads the hash, the number and the string. If the string does not end in two slashes, these
  // three tokens are given back at the end, and the line is processed as an ordinary marker.
  lex_plain(reader);
  reader->directive_kind = 1;
  lex_plain(reader);
  const cpp_lexeme* string = lex_plain(reader);
  reader->directive_kind = 0;
  const char* text = reinterpret_cast<const char*>(string->value.text.text);
  size_t length = string->value.text.length;
  // The quotes are still part of the text. For "/src//" the length is 8, the slashes are at
  // indexes 6 and 5, and the directory handed to the client is /src.
  if (string->kind == kind_byte(tk::STRING) && length > 4 && text[length - 2] == '/' &&
      text[length - 3] == '/') {
    if (reader->hooks.on_working_directory != nullptr) {
      cpp_string from{length, string->value.text.text};
      cpp_string out{};
      std::string dir;
      if (interpret_string(reader, &from, 1, &out, tk::STRING)) {
        // The interpreted string counts its terminating zero, which is dropped here. The two
        // slashes are removed further down, for both ways of getting the text.
        dir.assign(reinterpret_cast<const char*>(out.text), out.length > 0 ? out.length - 1 : 0);
        std::free(const_cast<uint8_t*>(out.text));
      } else {
        dir.assign(text + 1, length - 2);
      }
      if (dir.size() >= 2)
        dir.resize(dir.size() - 2);
      reader->hooks.on_working_directory(reader, dir.c_str());
    }
    return;
  }
  backup_lexed_tokens(reader, 3);
}

} // namespace

const char* cpp_open_main_file(cpp_processor* reader, const char* name, bool pre_main) {
  const cpp_option_set& o = reader->options;
  if (deps_collector* deps = cpp_get_deps(reader))
    deps_set_default_target(deps, name);
  cpp_search_dir* dir = &reader->no_search_path;
  // Value 2 searches for the main file like a quoted name and 3 like an angled one. Any other
  // value takes the name as it was given, with no search.
  if (o.main_file_searched == 2 || o.main_file_searched == 3) {
    dir = choose_start_dir(reader, name, o.main_file_searched == 3, include_command_line, false);
    if (dir == nullptr)
      return nullptr;
  }
  cpp_source_file* file = find_file(reader, name, dir, o.main_file_searched == 3, find_normal, 0);
  if (file == nullptr || file->error_number != 0)
    return nullptr;
  reader->main_file = file;
  file->main_file = true;
  if (!stack_source_file(reader, file,
                         pre_main || o.already_preprocessed ? include_pre_main : include_main, 0))
    return nullptr;
  line_table_record* set = reader->line_table;
  if (o.already_preprocessed) {
    cpp_input_buffer* b = reader->current_buffer;
    const uint8_t* t = b->text_start;
    bool carried = false;
    // Preprocessed input normally opens with a marker such as # 1 "a.c". Its first four characters
    // are checked in the raw text, so a file without a marker loses no token.
    if (b->text_end - t > 4 && t[0] == '#' && t[1] == ' ' && (t[2] == '0' || t[2] == '1') &&
        t[3] == ' ') {
      const cpp_lexeme* token = lex_plain(reader);
      carried = token->kind == kind_byte(tk::HASH) &&
                dispatch_directive(reader, (token->flags & WHITE_BEFORE) != 0) != 0;
    }
    if (carried) {
      read_working_directory_line(reader);
      ordinary_map* maps = set->ordinary.maps;
      size_t used = set->ordinary.used;
      // The marker has just added a map that renames the one made on entering the file. The two
      // are merged: the name and line come from the marker, the start and reason from the entry,
      // so the main file appears to have been entered under its original name.
      if (used >= 2 && maps[used - 1].reason == LC_RENAME_VERBATIM) {
        ordinary_map& before = maps[used - 2];
        const ordinary_map& newest = maps[used - 1];
        location_t start = before.start_location;
        uint8_t reason = before.reason;
        before = newest;
        before.start_location = start;
        before.reason = reason;
        set->highest_location = set->highest_line = start;
        set->ordinary.used--;
        // The cached index may refer to the map just removed, so lookups start again from the
        // first one.
        set->ordinary.cache = 0;
      }
    } else {
      ordinary_map* newest = &set->ordinary.maps[set->ordinary.used - 1];
      newest->to_line = 1;
      notify_file_change(reader, LC_RENAME_VERBATIM, newest->to_file, 1, newest->sysp);
    }
  }
  const ordinary_map* map = linemap_last_ordinary_map(set);
  reader->main_location = map->start_location;
  return map->to_file;
}

void cpp_finish_processing(cpp_processor* reader, FILE* make_stream, FILE* p1689_stream) {
  const cpp_option_set& o = reader->options;
  if (o.warn_unused_macros)
    cpp_for_each_identifier(reader, warn_if_unused_macro, nullptr);
  // Buffers can remain when processing stopped early. They are popped before the dependency output
  // and the guard report are written.
  while (reader->current_buffer != nullptr)
    cpp_pop_text_buffer(reader);
  if (o.deps_format == 1 && p1689_stream != nullptr && cpp_get_deps(reader) != nullptr)
    write_p1689(reader->deps, p1689_stream);
  if (o.deps_style != 0 && make_stream != nullptr && cpp_get_deps(reader) != nullptr)
    make_write(reader, make_stream, 72);
  if (o.print_include_names)
    report_missing_guards(reader);
}
