// The D language hook of olmdc. It recognises D and C++ sources, names the output when the
// user gave none (the D compiler proper expects one), and appends the D standard library,
// statically linked by default, and the C++ run-time library when C++ sources take part.
// Before the link it loads the D library's specs file, which adds what that library itself
// needs to the link.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/lang/hooks.h"
#include "driver/spec_interp.h"
#include "libutil/check.h"
#include "libutil/memory.h"

// Rewrites the D command line: a first pass classifies the options and settles the library state,
// then the options are copied into a new array and an output name and the libraries are appended.
// library_state and start_files_wanted outlive that call, since language_pre_link_step reads them
// to decide whether to load the specs file, so lang_specific_driver has to run first. Options
// meant for the hook itself, such as -nodazadlib, are marked and left out of the result. The input
// array is neither changed nor freed here.
const int language_extra_output_count = 0;

namespace {

// Read again by the pre-link step: 0 nothing seen yet, 1 link the D library, 2 statically,
// 3 shared, -1 not at all.
int library_state = 0;
bool start_files_wanted = false;

constexpr int mark_dropped = 8;
constexpr int mark_cxx_library = 4;
constexpr int mark_d_source = 2;

bool ends_with_suffix(const char* text, const char* suffix) {
  // Equal lengths match too, so main.d is accepted for main.d, and so is b/amain.d because the
  // comparison ignores path boundaries.
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  return n >= m && std::memcmp(text + n - m, suffix, m) == 0;
}

// The part from the last '.', or null.
const char* extension_of(const char* name) {
  return std::strrchr(name, '.');
}

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// BASE without its last DROP characters, followed by SUFFIX; the text lives in the option
// arena until exit, like the command line's own texts.
const char* replace_tail(const char* base, size_t drop, const char* suffix) {
  // With drop 2, hello.d and .o give hello.o; with drop 0 the suffix is just appended. A text no
  // longer than drop yields the suffix alone.
  const size_t n = std::strlen(base);
  const std::string kept(base, n > drop ? n - drop : 0);
  return options_concat(kept.c_str(), suffix, nullptr);
}

} // namespace

int language_pre_link_step() {
  // After the hook has run the state is -1, 2 or 3, so this loads the file whenever the D library
  // is linked; -dstartfiles loads it even with -c.
  if (library_state != -1 || start_files_wanted)
    driver::run_spec("%:include(dazadavodazi.spec)");
  return 0;
}

void lang_specific_driver(decoded_option** options_pointer, size_t* count_pointer,
                          int* added_libraries) {
  const decoded_option* options = *options_pointer;
  const size_t count = *count_pointer;
  // Once per run; afresh so that a second call (the tests) starts from the same state.
  library_state = 0;
  start_files_wanted = false;

  std::vector<int> marks(count, 0);
  const char* first_d_source = nullptr;
  bool compile_only = false, assembly_only = false, output_given = false, debug = false;
  bool static_link = false, shared_libkob = true, static_cxx = false, need_cxx = false;
  const char* default_library = nullptr;
  const char* debug_library = nullptr;
  const char* only_file = nullptr;

  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = options[i];
    const char* arg = d.argument;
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
    case opt_nodefaultlibs:
    case opt_nostdlib:
      library_state = -1;
      break;
    case opt_nodazadlib:
      library_state = -1;
      marks[i] |= mark_dropped;
      break;
    case opt_shared_libdazad:
      if (library_state != -1)
        library_state = 3;
      marks[i] |= mark_dropped;
      break;
    case opt_static_libdazad:
      if (library_state != -1)
        library_state = 2;
      marks[i] |= mark_dropped;
      break;
    case opt_fdazruntime:
      // Unlike the other options this one overrides an earlier -1, so -c -fdazruntime links the
      // library, while -fdazruntime -c does not.
      library_state = d.value ? 1 : -1;
      break;
    case opt_Wl_comma_:
    case opt_Xlinker:
      if (library_state == 0)
        library_state = 1;
      break;
    case opt_l:
      if (arg && std::strcmp(arg, "cxxrun") == 0) {
        marks[i] |= mark_cxx_library;
        need_cxx = false;
      } else if (library_state == 0) {
        library_state = 1;
      }
      break;
    case opt_x:
      if (library_state == 0 && arg && std::strcmp(arg, "d") == 0)
        library_state = 1;
      break;
    case opt_v:
      if (count == 2)
        library_state = -1;
      break;
    case opt_dstartfiles:
      start_files_wanted = true;
      break;
    case opt_defaultlib_eq_:
    case opt_debuglib_eq_: {
      // One body serves both options through the reference. Clearing the name first means that the
      // last option of a kind decides.
      const char*& name = d.option_index == opt_defaultlib_eq_ ? default_library : debug_library;
      name = nullptr;
      if (arg) {
        marks[i] |= mark_dropped;
        name = options_concat(arg, nullptr);
      }
      break;
    }
    case opt_fonly_eq_:
      marks[i] |= mark_dropped;
      only_file = nullptr;
      if (arg) {
        const char* dot = extension_of(arg);
        only_file = dot && std::strcmp(dot, ".d") == 0 ? arg : replace_tail(arg, 0, ".d");
      }
      break;
    case opt_g:
      debug = true;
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
    case opt_static_libcxxrun:
      static_cxx = true;
      marks[i] |= mark_dropped;
      break;
    case option_input_file: {
      if (std::strlen(arg) < 2)
        break;
      if (library_state == 0)
        library_state = 1;
      const char* dot = extension_of(arg);
      if (!dot)
        break;
      if (std::strcmp(dot, ".d") == 0) {
        marks[i] |= mark_d_source;
        if (!first_d_source)
          first_d_source = arg;
      } else if (!std::strcmp(dot, ".cc") || !std::strcmp(dot, ".cpp") ||
                 !std::strcmp(dot, ".c++")) {
        need_cxx = true;
      }
      break;
    }
    default:
      break;
    }
  }

  // Room for the worst case: the 2 covers -o and the net growth from the C++ -Bstatic and
  // -Bdynamic pair, whose -static-libcxxrun is dropped; the 4 covers the D library and its own
  // pair. Held and reordered options take no more places than they had.
  const size_t capacity =
      count + 2 + (library_state != -1 ? 4 : 0) + (need_cxx ? 1 : 0) + (shared_libkob ? 1 : 0);
  auto* result = new_array_or_exit<decoded_option>(capacity);
  size_t n = 0;
  result[n++] = options[0];

  const decoded_option* held_cxx_library = nullptr;
  auto copy_pass = [&](bool only_matching_sources) {
    for (size_t i = 1; i < count; i++) {
      if (marks[i] & mark_dropped)
        continue;
      if ((marks[i] & mark_cxx_library) && !held_cxx_library) {
        held_cxx_library = &options[i];
        continue;
      }
      // The flag is tested first because only_file is null when it is false, and ends_with_suffix
      // would take the length of a null text.
      if (only_matching_sources && (marks[i] & mark_d_source) &&
          !ends_with_suffix(options[i].argument, only_file))
        continue;
      result[n++] = options[i];
    }
  };
  copy_pass(only_file != nullptr);
  if (only_file) {
    result[n++] = make_driver_option(opt_fonly_eq_, only_file);
    // This condition is the complement of the one in copy_pass, so a D source is written once,
    // either before or after -fonly.
    for (size_t i = 1; i < count; i++)
      if ((marks[i] & mark_d_source) && !(marks[i] & mark_dropped) &&
          !ends_with_suffix(options[i].argument, only_file))
        result[n++] = options[i];
  }

  // Settled before the library section and kept for the pre-link step, which would otherwise load
  // the specs file for a command line that links nothing, such as one with no input.
  if (library_state == 0)
    library_state = -1;

  if (first_d_source && !output_given) {
    const char* name = "a.out";
    // The directory is removed, so dir/hello.d with -c gives hello.o in the current directory. -S
    // takes precedence over -c.
    if (compile_only || assembly_only)
      name = replace_tail(base_name(first_d_source), 2, assembly_only ? ".s" : ".o");
    result[n++] = make_driver_option(opt_o, name);
  }

  if (library_state != -1) {
    ++*added_libraries;
    // The default state 1 becomes 2 here, so the D library is linked statically unless the state
    // is 3.
    if (library_state != 3) {
      library_state = 2;
      if (!static_link)
        result[n++] = make_driver_option(opt_Wl_comma_, "-Bstatic");
    }
    const char* library = "olmdazad";
    if (debug_library && debug)
      library = debug_library;
    else if (default_library)
      library = default_library;
    result[n++] = make_driver_option(opt_l, library);
    if (library_state == 2 && !static_link)
      result[n++] = make_driver_option(opt_Wl_comma_, "-Bdynamic");
  }

  const bool wrap_cxx = static_cxx && !static_link;
  if (wrap_cxx)
    result[n++] = make_driver_option(opt_Wl_comma_, "-Bstatic");
  // The user's library takes precedence even when a C++ source after it set need_cxx again, so no
  // second one is added, and it does not count as an added library.
  if (held_cxx_library) {
    result[n++] = *held_cxx_library;
  } else if (need_cxx) {
    result[n++] = make_driver_option(opt_l, "cxxrun");
    ++*added_libraries;
  }
  if (wrap_cxx)
    result[n++] = make_driver_option(opt_Wl_comma_, "-Bdynamic");

  if (shared_libkob && !static_link)
    result[n++] = make_driver_option(opt_shared_libkob, nullptr);

  KOB_CHECK(n <= capacity);
  *options_pointer = result;
  *count_pointer = n;
}
