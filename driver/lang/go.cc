// The Go language hook of kobgo, which the go tool runs for every compilation and link.
// Go code runs on split stacks and its tracebacks need at least line information, so the
// hook asks for both; it names the output when the user gave none and appends the Go
// run-time libraries with the thread and maths libraries they need. The pre-link step has
// nothing to do.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/lang/hooks.h"
#include "libutil/check.h"
#include "libutil/memory.h"

const int language_extra_output_count = 0;

int language_pre_link_step() {
  return 0;
}

namespace {

constexpr int mark_dropped = 32;
constexpr int mark_maths_library = 4;
constexpr int mark_thread_library = 8;
constexpr int mark_c_library = 16;

bool is_library(const decoded_option& d, const char* name) {
  return d.argument && std::strcmp(d.argument, name) == 0;
}

} // namespace

void lang_specific_driver(decoded_option** options_pointer, size_t* count_pointer,
                          int* added_libraries) {
  const decoded_option* options = *options_pointer;
  const size_t count = *count_pointer;

  // 0 nothing seen, 1 link the Go libraries, 2 statically, -1 not at all.
  int library_state = 0;
  std::vector<int> marks(count, 0);
  bool split_stack = true, debug_seen = false, compile_only = false, assembly_only = false;
  bool output_given = false, static_link = false, shared_libkob = true, need_maths = true;
  const char* first_go_source = nullptr;

  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = options[i];
    switch (d.option_index) {
    case opt_c:
    case opt_E:
    case opt_M:
    case opt_MM:
    case opt_fsyntax_only:
      library_state = -1;
      compile_only = true;
      break;
    case opt_S:
      library_state = -1;
      assembly_only = true;
      break;
    case opt_r:
    case opt_nodefaultlibs:
    case opt_nostdlib:
      library_state = -1;
      break;
    case opt_static_libgo:
      marks[i] |= mark_dropped;
      if (library_state != -1)
        library_state = 2;
      break;
    case opt_Wl_comma_:
    case opt_Xlinker:
      if (library_state == 0)
        library_state = 1;
      break;
    case opt_l:
      if (is_library(d, "m")) {
        marks[i] |= mark_maths_library;
        need_maths = false;
      } else if (is_library(d, "pthread")) {
        marks[i] |= mark_thread_library;
      } else if (is_library(d, "c")) {
        marks[i] |= mark_c_library;
      } else if (library_state == 0) {
        library_state = 1;
      }
      break;
    case opt_x:
      if (library_state == 0 && d.argument && std::strcmp(d.argument, "go") == 0)
        library_state = 1;
      break;
    // Every -g spelling, including the debugger-specific one, already sets a debug level.
    case opt_g:
    case opt_gdwarf:
    case opt_gdwarf_:
    case opt_gdekto:
    case opt_gvms:
      debug_seen = true;
      break;
    case opt_m32:
      split_stack = false;
      break;
    case opt_m64:
      split_stack = true;
      break;
    case opt_o:
      output_given = true;
      break;
    case opt_static:
      static_link = true;
      break;
    case opt_static_libkob:
      shared_libkob = false;
      break;
    case option_input_file: {
      if (library_state == 0)
        library_state = 1;
      const size_t n = std::strlen(d.argument);
      if (!first_go_source && n > 3 && std::strcmp(d.argument + n - 3, ".go") == 0)
        first_go_source = d.argument;
      break;
    }
    default:
      break;
    }
  }

  const size_t capacity =
      count + (need_maths ? 1 : 0) + (shared_libkob ? 1 : 0) + (library_state > 0 ? 15 : 10);
  auto* result = new_array_or_exit<decoded_option>(capacity);
  size_t n = 0;
  result[n++] = options[0];

  if (split_stack && library_state != -1)
    result[n++] = make_driver_option(opt_fsplit_stack, nullptr);
  if (!debug_seen)
    result[n++] = make_driver_option(opt_g, "1");

  // The first -lpthread, -lm and -lc go after the Go libraries, which need them.
  const decoded_option* held_thread = nullptr;
  const decoded_option* held_maths = nullptr;
  const decoded_option* held_c = nullptr;
  for (size_t i = 1; i < count; i++) {
    if (marks[i] & mark_dropped)
      continue;
    if ((marks[i] & mark_thread_library) && !held_thread) {
      held_thread = &options[i];
      continue;
    }
    if ((marks[i] & mark_maths_library) && !held_maths) {
      held_maths = &options[i];
      continue;
    }
    if ((marks[i] & mark_c_library) && !held_c) {
      held_c = &options[i];
      continue;
    }
    result[n++] = options[i];
  }

  if (first_go_source && !output_given) {
    const char* name = "a.out";
    if (compile_only || assembly_only) {
      const char* slash = std::strrchr(first_go_source, '/');
      const char* base = slash ? slash + 1 : first_go_source;
      // The option arena keeps the name until exit, like the command line's own texts.
      const std::string stem(base, std::strlen(base) - 3);
      name = options_concat(stem.c_str(), assembly_only ? ".s" : ".o", nullptr);
    }
    result[n++] = make_driver_option(opt_o, name);
  }

  if (library_state > 0) {
    result[n++] = make_driver_option(opt_l, "gobegin");
    const bool wrap = library_state == 2 && !static_link;
    if (wrap)
      result[n++] = make_driver_option(opt_Wl_comma_, "-Bstatic");
    result[n++] = make_driver_option(opt_l, "go");
    if (wrap)
      result[n++] = make_driver_option(opt_Wl_comma_, "-Bdynamic");
    *added_libraries += 2;
    if (held_thread) {
      result[n++] = *held_thread;
    } else if (library_state == 2 || static_link) {
      result[n++] = make_driver_option(opt_l, "pthread");
      ++*added_libraries;
    }
    if (held_maths) {
      result[n++] = *held_maths;
    } else if (need_maths) {
      result[n++] = make_driver_option(opt_l, "m");
      ++*added_libraries;
    }
    if (held_c)
      result[n++] = *held_c;
  } else {
    for (const decoded_option* held : {held_thread, held_maths, held_c})
      if (held)
        result[n++] = *held;
  }

  if (shared_libkob && !static_link)
    result[n++] = make_driver_option(opt_shared_libkob, nullptr);
  if (static_link && split_stack)
    result[n++] = make_driver_option(opt_Wl_comma_, "-u,pthread_create");

  KOB_CHECK(n <= capacity);
  *options_pointer = result;
  *count_pointer = n;
}
