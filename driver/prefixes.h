// The driver's ordered lists of directory prefixes and the lookups that walk them.
#ifndef KOB_DRIVER_PREFIXES_H
#define KOB_DRIVER_PREFIXES_H

#include <cstddef>
#include <functional>

namespace driver {

struct prefix_entry {
  char* prefix; // the translated directory text, normally ending in "/"
  prefix_entry* next;
  int require_machine_suffix; // 0: bare use allowed; 1: target-and-version only; 2: also target
  int priority;               // lower is searched first: 0 for -B, 1 otherwise
  int os_multilib;            // the bare form takes the OS multilib directory
};

struct path_prefix_list {
  prefix_entry* plist = nullptr;
  int max_len = 0; // longest prefix text inserted, to size candidate buffers
  const char* name;
};

extern path_prefix_list program_search_list;   // "exec"
extern path_prefix_list startfile_search_list; // "startfile"
extern path_prefix_list include_search_list;   // "include"

// Set up by the driver once the target and the multilib are known.
extern const char* target_version_suffix; // "<triple>/<major>/"
extern const char* target_suffix;         // "<triple>/"
extern const char* multilib_dir;          // null or relative; "." means none
extern const char* multilib_os_dir;       // null or relative; "." means none
extern const char* multiarch_dir;         // null or a name

void insert_prefix(path_prefix_list* list, const char* prefix, const char* component, int priority,
                   int require_machine_suffix, int os_multilib);
void clear_prefix_list(path_prefix_list* list);

// Calls ACTION with each candidate directory in turn; the buffer passed has NAME_ROOM+1
// spare bytes after the text. The first non-null result ends the walk and is returned; when
// it is the buffer itself, the caller takes ownership of it.
void* walk_prefix_candidates(path_prefix_list* list, bool multilib, size_t name_room,
                             const std::function<void*(char* candidate)>& action);

// MODE is R_OK or X_OK. Returns a malloc block or null.
char* lookup_in_prefixes(path_prefix_list* list, const char* name, int mode, bool multilib);
char* locate_startfile(const char* name);
// Remembers its answers for the run (until a search list or the walk's directory names
// change): a program found, or not, stays so.
char* locate_program(const char* name);

} // namespace driver

#endif
