// The dependency collector and its writers.
#include "libpp/deps.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "libpp/charset.h"
#include "libpp/file_layer.h"
#include "libpp/reader.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

// Stores a copy of the text that the list owns, so the caller's string may go away afterwards. A
// zeroed list needs no set-up: the first push allocates 16 slots, and a full array then doubles to
// 32, 64 and so on.
void list_push(deps_string_list* list, const char* text) {
  if (list->count == list->capacity) {
    list->capacity = list->capacity == 0 ? 16 : list->capacity * 2;
    list->data = static_cast<char**>(realloc_or_exit(list->data, list->capacity * sizeof(char*)));
  }
  list->data[list->count++] = strdup_or_exit(text);
}

// Frees the strings before the array that points to them. The count and pointer keep their old
// values, so the list must not be used again.
void list_free(deps_string_list* list) {
  for (uint32_t i = 0; i < list->count; ++i)
    std::free(list->data[i]);
  std::free(list->data);
}

// The result points into the argument; nothing is allocated. Extra slashes after a "./" go too, so
// ".//./a.h" becomes "a.h", while "../a.h" stays as it is.
const char* skip_dot_slashes(const char* name) {
  while (name[0] == '.' && name[1] == '/') {
    name += 2;
    while (*name == '/')
      ++name;
  }
  return name;
}

// The process-wide scratch buffer of quote_for_make.
char* quote_buffer;
// Bytes allocated, not bytes in use. Each call of quote_for_make writes from the start of the
// buffer, so a quoted name must be written out before the next one is quoted.
size_t quote_capacity;

// The name quoted for make, with `suffix` quoted with it as one name.
const char* quote_for_make(const char* name, const char* suffix) {
  size_t used = 0;
  // Length of the run of backslashes just before the current character. It carries over from the
  // name into the suffix, because the two form one name.
  unsigned backslashes = 0;
  auto put = [&](char c) {
    // Grows the buffer before the byte is stored. The first put goes from 0 to 32 bytes, the next
    // growth to 96.
    if (used + backslashes + 4 > quote_capacity) {
      quote_capacity = (quote_capacity + 16) * 2;
      quote_buffer = static_cast<char*>(realloc_or_exit(quote_buffer, quote_capacity));
    }
    quote_buffer[used++] = c;
  };
  for (const char* part : {name, suffix}) {
    for (const char* p = part; p != nullptr && *p != '\0'; ++p) {
      char c = *p;
      if (c == ' ' || c == '\t') {
        // Make takes backslashes before a blank as escapes, so the run is doubled and one more
        // escapes the blank. A single backslash and a space come out as three backslashes and a
        // space: one already put, one from this loop, one from the line after it.
        for (unsigned i = 0; i < backslashes; ++i)
          put('\\');
        put('\\');
        put(c);
        backslashes = 0;
      } else if (c == '#') {
        // An unescaped # would begin a comment in the makefile.
        put('\\');
        put('#');
        backslashes = 0;
      } else if (c == '$') {
        // A single dollar would begin a make variable reference; two stand for the character
        // itself.
        put('$');
        put('$');
        backslashes = 0;
      } else if (c == '\\') {
        put(c);
        ++backslashes;
      } else {
        put(c);
        backslashes = 0;
      }
    }
  }
  put('\0');
  return quote_buffer;
}

// Lays out names on makefile lines. The column counts characters since the last line break, and
// zero means that the line is still empty, so no separating space is due.
struct make_writer {
  FILE* stream;
  unsigned max_column;
  unsigned column;

  void name(const char* text, bool quote, const char* suffix = nullptr) {
    if (quote)
      text = quote_for_make(text, suffix);
    else if (suffix != nullptr) {
      std::string joined = std::string(text) + suffix;
      write_raw(joined.c_str());
      return;
    }
    write_raw(text);
  }
  void write_raw(const char* text) {
    size_t length = std::strlen(text);
    if (column != 0) {
      // With a limit of 34, a name of 5 characters at column 30 gives 35 and moves to a
      // continuation line, where it ends at column 6 counting the leading space. The first name on
      // a line is not wrapped, and a name longer than the limit is written whole.
      if (max_column != 0 && column + length > max_column) {
        std::fputs(" \\\n", stream);
        column = 0;
      }
      std::fputc(' ', stream);
      ++column;
    }
    std::fputs(text, stream);
    column += static_cast<unsigned>(length);
  }
  // Goes directly after the previous text, without a space, and leaves the column nonzero so that
  // the next name gets one.
  void punct(const char* text) {
    std::fputs(text, stream);
    column += 1;
  }
  void end_line() {
    std::fputc('\n', stream);
    column = 0;
  }
  void targets(const deps_collector* deps, bool with_cmi) {
    for (uint32_t i = 0; i < deps->targets.count; ++i)
      name(deps->targets.data[i], i >= deps->quoted_targets);
    if (with_cmi && deps->cmi_name != nullptr)
      name(deps->cmi_name, true);
  }
};

// Writes the text as a quoted JSON string. Valid multibyte sequences pass through unchanged;
// control characters, quotes and backslashes are escaped.
void write_json_string(const char* text, FILE* stream) {
  std::fputc('"', stream);
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t length = std::strlen(text);
  size_t i = 0;
  cppchar_t code_point;
  while (i < length) {
    size_t n = valid_utf8_char_length(p + i, length - i, &code_point);
    if (n == 0) {
      // A byte outside a valid sequence keeps the document valid JSON as its code.
      std::fprintf(stream, "\\u%04x", p[i]);
      ++i;
      continue;
    }
    if (n == 1) {
      uint8_t c = p[i];
      if (c < 0x20)
        std::fprintf(stream, "\\u%04x", c);
      else if (c == '"' || c == '\\')
        std::fprintf(stream, "\\%c", c);
      else
        std::fputc(c, stream);
    } else {
      std::fwrite(p + i, 1, n, stream);
    }
    i += n;
  }
  std::fputc('"', stream);
}

} // namespace

deps_collector* deps_new() {
  auto* deps = static_cast<deps_collector*>(calloc_or_exit(1, sizeof(deps_collector)));
  // The first dependency is normally the main source file, which needs no phony rule. All other
  // fields start as zero or null from calloc_or_exit.
  deps->first_phony = 1;
  return deps;
}

// Accepts null. The lists, strings and vpath texts are owned by the collector, so pointers taken
// from them end here too.
void deps_delete(deps_collector* deps) {
  if (deps == nullptr)
    return;
  list_free(&deps->targets);
  list_free(&deps->dependencies);
  list_free(&deps->outputs);
  list_free(&deps->module_imports);
  for (uint32_t i = 0; i < deps->vpath_count; ++i)
    std::free(deps->vpath[i].text);
  std::free(deps->vpath);
  std::free(deps->primary_output);
  std::free(deps->module_name);
  std::free(deps->cmi_name);
  std::free(deps);
}

const char* deps_strip_vpath(const deps_collector* deps, const char* name) {
  // Searches from the newest entry to the oldest, and only the first match is removed.
  for (uint32_t i = deps->vpath_count; i-- > 0;) {
    const deps_vpath_entry& entry = deps->vpath[i];
    // The slash test keeps "src" from matching "srcs/a.h". A name such as "src/../a.h" is left
    // whole, since without "src/" it would point somewhere else.
    if (std::strncmp(name, entry.text, entry.length) == 0 && name[entry.length] == '/' &&
        std::strncmp(name + entry.length + 1, "../", 3) != 0) {
      name += entry.length + 1;
      break;
    }
  }
  return skip_dot_slashes(name);
}

void deps_push_target(deps_collector* deps, const char* name, bool quote) {
  list_push(&deps->targets, deps_strip_vpath(deps, name));
  if (!quote) {
    // Swaps the new name with the first quoted target, then moves the boundary past it. With A
    // ready-made and B, C to be quoted, pushing D gives A, D, C, B, so the quoted targets may
    // change their order.
    deps_string_list& list = deps->targets;
    char* added = list.data[list.count - 1];
    list.data[list.count - 1] = list.data[deps->quoted_targets];
    list.data[deps->quoted_targets] = added;
    deps->quoted_targets++;
  }
}

void deps_set_default_target(deps_collector* deps, const char* source) {
  // Targets given explicitly win, so this has to run after they have been pushed.
  if (deps->targets.count != 0)
    return;
  if (source[0] == '\0') {
    deps_push_target(deps, "-", true);
    return;
  }
  const char* slash = std::strrchr(source, '/');
  // Drops the directory and the last extension: "dir/a.b.c" becomes "a.b.o", and a name without a
  // dot just gains ".o".
  std::string base = slash != nullptr ? slash + 1 : source;
  size_t dot = base.rfind('.');
  if (dot != std::string::npos)
    base.erase(dot);
  base += ".o";
  deps_push_target(deps, base.c_str(), true);
}

void deps_push_dependency(deps_collector* deps, const char* name) {
  // An empty name is not listed. When it comes before any dependency, the first one listed later
  // is not the main file, so phony rules must start at index 0.
  if (name[0] == '\0') {
    if (deps->dependencies.count == 0)
      deps->first_phony = 0;
    return;
  }
  list_push(&deps->dependencies, skip_dot_slashes(deps_strip_vpath(deps, name)));
}

void deps_add_vpath(deps_collector* deps, const char* path_list) {
  for (const char* p = path_list;;) {
    const char* colon = std::strchr(p, ':');
    // The last piece runs to the end of the string, so "a:b" adds two entries and a list without a
    // colon adds one.
    size_t length = colon != nullptr ? static_cast<size_t>(colon - p) : std::strlen(p);
    if (deps->vpath_count == deps->vpath_capacity) {
      deps->vpath_capacity = deps->vpath_capacity == 0 ? 16 : deps->vpath_capacity * 2;
      deps->vpath = static_cast<deps_vpath_entry*>(
          realloc_or_exit(deps->vpath, deps->vpath_capacity * sizeof(deps_vpath_entry)));
    }
    char* text = static_cast<char*>(malloc_or_exit(length + 1));
    std::memcpy(text, p, length);
    text[length] = '\0';
    deps->vpath[deps->vpath_count++] = deps_vpath_entry{text, length};
    if (colon == nullptr)
      break;
    p = colon + 1;
  }
}

void deps_add_module_target(deps_collector* deps, const char* module, const char* cmi,
                            bool is_header_unit, bool is_exported) {
  // A collector describes at most one provided module; a second call is an internal error.
  if (deps->module_name != nullptr)
    internal_check_failed(__FILE__, __LINE__, "deps_add_module_target");
  deps->module_name = strdup_or_exit(module);
  deps->cmi_name = strdup_or_exit(cmi);
  deps->is_header_unit = is_header_unit;
  deps->is_exported = is_exported;
}

void deps_push_module_import(deps_collector* deps, const char* module) {
  list_push(&deps->module_imports, module);
}

void deps_push_output(deps_collector* deps, const char* name, bool is_primary) {
  name = deps_strip_vpath(deps, name);
  if (!is_primary) {
    list_push(&deps->outputs, name);
    return;
  }
  // The newest primary output wins, and the earlier one is kept as an ordinary output. list_push
  // copies it, so it can be freed right after.
  if (deps->primary_output != nullptr) {
    list_push(&deps->outputs, deps->primary_output);
    std::free(deps->primary_output);
  }
  deps->primary_output = strdup_or_exit(name);
}

// Needs a collector in the reader, as it is dereferenced at once. The plain rule comes first, then
// the phony rules, then the module rules if they are enabled.
void make_write(cpp_processor* reader, FILE* stream, unsigned max_column) {
  const deps_collector* deps = reader->deps;
  const cpp_option_set& o = reader->options;
  if (max_column != 0 && max_column < 34)
    max_column = 34;
  bool module_rules = o.deps_format != 1 && o.deps_module_rules;
  if (o.deps_format == 1 && deps->dependencies.count == 0)
    return;
  make_writer w{stream, max_column, 0};
  if (deps->dependencies.count != 0) {
    w.targets(deps, module_rules);
    w.punct(":");
    for (uint32_t i = 0; i < deps->dependencies.count; ++i)
      w.name(deps->dependencies.data[i], true);
    w.end_line();
    // Gives a header an empty rule, so that make does not stop when the header has been deleted.
    // For "a.o: a.c b.h" with first_phony 1, only "b.h:" is added.
    if (o.deps_phony_targets)
      for (uint32_t i = deps->first_phony; i < deps->dependencies.count; ++i) {
        w.name(deps->dependencies.data[i], true);
        w.punct(":");
        w.end_line();
      }
  }
  if (!module_rules)
    return;
  if (deps->module_imports.count != 0) {
    w.targets(deps, true);
    w.punct(":");
    for (uint32_t i = 0; i < deps->module_imports.count; ++i)
      w.name(deps->module_imports.data[i], true, ".c++-module");
    w.end_line();
  }
  if (deps->module_name != nullptr && deps->cmi_name != nullptr) {
    w.name(deps->module_name, true, ".c++-module");
    if (deps->is_header_unit) {
      // The header's name relative to the main file's directory: with module name "./inc/a.h" and
      // directory "./inc/", the trailing slash is ignored, five characters are skipped, then the
      // slash, leaving "a.h". The module name must begin with that directory.
      const char* dir = reader->main_file != nullptr ? file_dir_name(reader->main_file) : "";
      size_t dir_length = std::strlen(dir);
      if (dir_length != 0 && dir[dir_length - 1] == '/')
        --dir_length;
      if (std::strncmp(deps->module_name, dir, dir_length) != 0)
        internal_check_failed(__FILE__, __LINE__, "make_write");
      const char* rest = deps->module_name + dir_length;
      if (*rest == '/')
        ++rest;
      w.name(rest, true, ".c++-header-unit");
      w.punct(":");
      w.name(deps->cmi_name, true);
      w.end_line();
      w.punct(".PHONY:");
      w.name(deps->module_name, true, ".c++-module");
      w.name(rest, true, ".c++-header-unit");
    } else {
      w.punct(":");
      w.name(deps->cmi_name, true);
      w.end_line();
      w.punct(".PHONY:");
      w.name(deps->module_name, true, ".c++-module");
    }
    w.end_line();
    if (!deps->is_header_unit && deps->targets.count != 0) {
      // An order-only prerequisite: the object is built before the interface file is needed, but a
      // newer object does not make that file out of date.
      w.name(deps->cmi_name, true);
      w.punct(":|");
      w.name(deps->targets.data[0], 0 >= deps->quoted_targets);
      w.end_line();
    }
  }
  if (deps->module_imports.count != 0) {
    w.punct("CXX_IMPORTS +=");
    for (uint32_t i = 0; i < deps->module_imports.count; ++i)
      w.name(deps->module_imports.data[i], true, ".c++-module");
    w.end_line();
  }
}

// Optional members are left out when they have no value. "requires" is written even when empty and
// comes last, which lets the members before it end with a comma.
void write_p1689(const deps_collector* deps, FILE* stream) {
  std::fputs("{\n\"rules\": [\n{\n", stream);
  if (deps->primary_output != nullptr) {
    std::fputs("\"primary-output\": ", stream);
    write_json_string(deps->primary_output, stream);
    std::fputs(",\n", stream);
  }
  if (deps->outputs.count != 0) {
    std::fputs("\"outputs\": [\n", stream);
    for (uint32_t i = 0; i < deps->outputs.count; ++i) {
      write_json_string(deps->outputs.data[i], stream);
      std::fputs(i + 1 < deps->outputs.count ? ",\n" : "\n", stream);
    }
    std::fputs("],\n", stream);
  }
  if (deps->module_name != nullptr) {
    std::fputs("\"provides\": [\n{\n\"logical-name\": ", stream);
    write_json_string(deps->module_name, stream);
    std::fprintf(stream, ",\n\"is-interface\": %s\n}\n],\n", deps->is_exported ? "true" : "false");
  }
  std::fputs("\"requires\": [\n", stream);
  for (uint32_t i = 0; i < deps->module_imports.count; ++i) {
    if (i != 0)
      std::fputs(",\n", stream);
    std::fputs("{\n\"logical-name\": ", stream);
    write_json_string(deps->module_imports.data[i], stream);
    std::fputs("\n}\n", stream);
  }
  std::fputs("]\n}\n],\n\"version\": 0,\n\"revision\": 0\n}\n", stream);
}

// Writes a count, then a length and the bytes for each name, without terminators. The integers are
// in the host's own layout, so deps_read_from_pch must run on a matching host.
int deps_write_to_pch(const deps_collector* deps, FILE* stream) {
  uint64_t count = deps->dependencies.count;
  if (std::fwrite(&count, sizeof count, 1, stream) != 1)
    return -1;
  for (uint32_t i = 0; i < deps->dependencies.count; ++i) {
    uint64_t length = std::strlen(deps->dependencies.data[i]);
    if (std::fwrite(&length, sizeof length, 1, stream) != 1 ||
        std::fwrite(deps->dependencies.data[i], 1, length, stream) != length)
      return -1;
  }
  return 0;
}

// Adds to whatever the collector already holds. Names read before a failure stay in it, so -1 does
// not mean that nothing changed.
int deps_read_from_pch(deps_collector* deps, FILE* stream, const char* own_name) {
  uint64_t count;
  if (std::fread(&count, sizeof count, 1, stream) != 1)
    return -1;
  // Counts and lengths come from a file that may be corrupt: names grow only as their
  // bytes arrive, so a length beyond the stream fails the read instead of the memory.
  std::string name;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t length;
    if (std::fread(&length, sizeof length, 1, stream) != 1)
      return -1;
    name.clear();
    char chunk[4096];
    for (uint64_t left = length; left != 0;) {
      // A length of 5000 is read as 4096 bytes and then 904.
      size_t want = left < sizeof chunk ? static_cast<size_t>(left) : sizeof chunk;
      if (std::fread(chunk, 1, want, stream) != want)
        return -1;
      name.append(chunk, want);
      left -= want;
    }
    // The name equal to own_name is dropped; a null own_name keeps them all. The others pass
    // through deps_push_dependency, so the vpath entries of this collector apply to them.
    if (own_name == nullptr || name != own_name)
      deps_push_dependency(deps, name.c_str());
  }
  return 0;
}
