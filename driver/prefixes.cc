/*
 * Keeps lists of directory prefixes sorted by priority and searches them for programs and start
 * files. insert_prefix fills a list, and walk_prefix_candidates combines each of its entries with
 * the target, multilib and multiarch directory names, handing every candidate to a callback until
 * one accepts. The file lookups are such callbacks, which append a name and test access.
 * locate_program also remembers its answers; each change to a list raises a generation number that
 * makes it forget them. The directory names are plain globals, which must be set before a walk.
 */
#include "driver/prefixes.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "kob_version.h"
#include "libutil/memory.h"
#include "options/relocation.h"

namespace driver {

path_prefix_list program_search_list{nullptr, 0, "exec"};
path_prefix_list startfile_search_list{nullptr, 0, "startfile"};
path_prefix_list include_search_list{nullptr, 0, "include"};

const char* target_version_suffix = KOB_TARGET_TRIPLE "/" KOB_VERSION_MAJOR_TEXT "/";
const char* target_suffix = KOB_TARGET_TRIPLE "/";
const char* multilib_dir = nullptr;
const char* multilib_os_dir = nullptr;
const char* multiarch_dir = nullptr;

namespace {
// Changes whenever a search list changes, so that remembered look-ups are dropped.
unsigned search_lists_generation = 0;
} // namespace

// Takes ownership of the translated text, which clear_prefix_list frees. max_len only grows while
// the list is filled, as walks size their buffer by it.
void insert_prefix(path_prefix_list* list, const char* prefix, const char* component, int priority,
                   int require_machine_suffix, int os_multilib) {
  char* translated = options::translate_prefix_path(prefix, component);
  int length = int(strlen(translated));
  if (length > list->max_len)
    list->max_len = length;
  prefix_entry** link = &list->plist;
  // Going past equal priorities keeps insertion order within each one: priorities 1, 0, 1, 0
  // inserted in turn are searched as the second, fourth, first and third.
  while (*link != nullptr && (*link)->priority <= priority)
    link = &(*link)->next;
  auto* entry = static_cast<prefix_entry*>(malloc_or_exit(sizeof(prefix_entry)));
  *entry = prefix_entry{translated, *link, require_machine_suffix, priority, os_multilib};
  *link = entry;
  search_lists_generation++;
}

// Leaves the list empty but usable, with its name. The next pointer is read before its entry is
// freed.
void clear_prefix_list(path_prefix_list* list) {
  prefix_entry* entry = list->plist;
  while (entry != nullptr) {
    prefix_entry* next = entry->next;
    free(entry->prefix);
    free(entry);
    entry = next;
  }
  list->plist = nullptr;
  list->max_len = 0;
  search_lists_generation++;
}

namespace {
// Null and "." both mean that there is no subdirectory to add.
bool selected(const char* dir) {
  return dir != nullptr && strcmp(dir, ".") != 0;
}

char* join(const char* a, const char* b, const char* c = "") {
  return asprintf_or_exit("%s%s%s", a, b, c);
}
} // namespace

// Makes up to two passes over the list: the first with the multilib and OS directories, the second
// without them. A multilib build of a file anywhere in the list is therefore preferred to a plain
// one in an earlier directory.
void* walk_prefix_candidates(path_prefix_list* list, bool multilib, size_t name_room,
                             const std::function<void*(char* candidate)>& action) {
  char* multilib_part = multilib && selected(multilib_dir) ? join(multilib_dir, "/") : nullptr;
  char* os_part = multilib && selected(multilib_os_dir) ? join(multilib_os_dir, "/") : nullptr;
  char* multiarch_part = multiarch_dir != nullptr ? join(multiarch_dir, "/") : nullptr;
  char* long_suffix = join(target_version_suffix, multilib_part ? multilib_part : "");
  char* short_suffix = join(target_suffix, multilib_part ? multilib_part : "");
  bool skip_multilib = false;
  bool skip_os = false;

  // The buffer must hold the longest prefix, the longest suffix, the caller's name and the
  // terminator, because the candidates are built without length checks.
  size_t suffix_room = strlen(long_suffix);
  if (multiarch_part != nullptr && strlen(multiarch_part) > suffix_room)
    suffix_room = strlen(multiarch_part);
  if (os_part != nullptr && strlen(os_part) > suffix_room)
    suffix_room = strlen(os_part);
  // The short suffix is never longer than the long one, which adds the version.
  size_t size = size_t(list->max_len) + suffix_room + name_room + 1;
  char* path = static_cast<char*>(malloc_or_exit(size));

  void* result = nullptr;
  // The prefix is copied anew for each candidate, since the callback may have appended a name to
  // the buffer.
  auto attempt = [&](const char* prefix, const char* suffix) {
    size_t prefix_length = strlen(prefix);
    memcpy(path, prefix, prefix_length);
    strcpy(path + prefix_length, suffix);
    result = action(path);
    return result != nullptr;
  };

  for (;;) {
    for (prefix_entry* pl = list->plist; pl != nullptr; pl = pl->next) {
      const char* p = pl->prefix;
      if (!skip_multilib && attempt(p, long_suffix))
        goto done;
      if (!skip_multilib && pl->require_machine_suffix == 2 && attempt(p, short_suffix))
        goto done;
      if (!skip_multilib && pl->require_machine_suffix == 0 && multiarch_part != nullptr &&
          attempt(p, multiarch_part))
        goto done;
      // Only entries with requirement 0 may be used bare. An OS entry then takes the OS directory
      // where others take the multilib one, and each kind has its own skip flag.
      if (pl->require_machine_suffix == 0) {
        if (pl->os_multilib) {
          if (!skip_os && attempt(p, os_part ? os_part : ""))
            goto done;
        } else if (!skip_multilib && attempt(p, multilib_part ? multilib_part : "")) {
          goto done;
        }
      }
    }
    if (multilib_part == nullptr && os_part == nullptr)
      break;
    // Dropping a part changes the candidates, so the second pass is worth making for them. If
    // there was no multilib part, those forms have been tried already and are skipped; the OS part
    // is treated likewise. With both parts null, the test above ends the loop after the second
    // pass.
    if (multilib_part != nullptr) {
      free(multilib_part);
      multilib_part = nullptr;
      free(long_suffix);
      free(short_suffix);
      long_suffix = strdup_or_exit(target_version_suffix);
      short_suffix = strdup_or_exit(target_suffix);
    } else {
      skip_multilib = true;
    }
    if (os_part != nullptr) {
      free(os_part);
      os_part = nullptr;
    } else {
      skip_os = true;
    }
  }

done:
  // If the callback returned the buffer itself, it now belongs to the caller and must not be freed
  // here.
  if (result != path)
    free(path);
  free(multilib_part);
  free(os_part);
  free(multiarch_part);
  free(long_suffix);
  free(short_suffix);
  return result;
}

namespace {
bool access_check(const char* path, int mode) {
  if (mode == X_OK) {
    // A directory is searchable, but it is never a program to run.
    struct stat st;
    if (stat(path, &st) != 0 || S_ISDIR(st.st_mode))
      return false;
  }
  return access(path, mode) == 0;
}
} // namespace

char* lookup_in_prefixes(path_prefix_list* list, const char* name, int mode, bool multilib) {
  // An absolute name is tested as it stands; the result is a copy, so the caller frees it as it
  // would a searched one.
  if (name[0] == '/')
    return access(name, mode) == 0 ? strdup_or_exit(name) : nullptr;
  size_t name_length = strlen(name);
  return static_cast<char*>(
      walk_prefix_candidates(list, multilib, name_length, [&](char* candidate) -> void* {
        // Fits because name_length was passed as the spare room.
        strcat(candidate, name);
        return access_check(candidate, mode) ? candidate : nullptr;
      }));
}

char* locate_startfile(const char* name) {
  return lookup_in_prefixes(&startfile_search_list, name, R_OK, true);
}

namespace {

// The programs of a run are searched for again and again (the compiler proper and the
// assembler for every input), each time through a dozen candidate paths. The answers are
// remembered for as long as the search list and the directory names the walk adds stay the
// same.
struct program_lookup_cache {
  unsigned generation = 0;
  const char* version_suffix = nullptr;
  const char* machine_suffix = nullptr;
  std::optional<std::string> multiarch;
  std::unordered_map<std::string, std::optional<std::string>> found;

  // The two suffixes are compared as pointers, so they must be changed by assigning a new string,
  // not by editing in place. The multilib directories are left out because program lookups walk
  // without them.
  bool still_valid() const {
    return generation == search_lists_generation && version_suffix == target_version_suffix &&
           machine_suffix == target_suffix && multiarch.has_value() == (multiarch_dir != nullptr) &&
           (!multiarch_dir || *multiarch == multiarch_dir);
  }
  void restart() {
    found.clear();
    generation = search_lists_generation;
    version_suffix = target_version_suffix;
    machine_suffix = target_suffix;
    multiarch = multiarch_dir ? std::optional<std::string>(multiarch_dir) : std::nullopt;
  }
};

program_lookup_cache& program_lookups() {
  // Allocated once and never deleted, so it stays usable while static objects are destroyed at
  // exit.
  static program_lookup_cache* cache = new program_lookup_cache;
  return *cache;
}

} // namespace

char* locate_program(const char* name) {
  program_lookup_cache& cache = program_lookups();
  // Has to come before the search in the map, or an answer from an older list could be returned.
  if (!cache.still_valid())
    cache.restart();
  auto known = cache.found.find(name);
  // An entry without a value records a failed search, which is answered with null without touching
  // the file system again.
  if (known != cache.found.end())
    return known->second ? strdup_or_exit(known->second->c_str()) : nullptr;
  char* path = lookup_in_prefixes(&program_search_list, name, X_OK, false);
  // The cache stores its own copy of the text, since the caller owns path and will free it.
  cache.found.emplace(name, path ? std::optional<std::string>(path) : std::nullopt);
  return path;
}

} // namespace driver
