// The C++ language hook of olm++: compiles C sources as C++, adds the C++ run-time library
// and the maths library when something is linked, and the standard-module inputs.
#include <cstdlib>
#include <cstring>

#include "driver/lang/hooks.h"
#include "libutil/check.h"
#include "libutil/memory.h"

// Rewrites the decoded command line in two passes. The first pass decides whether the C++ library
// is wanted and marks options in an array parallel to the input; the second copies them into a new
// array, leaving out or wrapping the marked ones, and the libraries follow at the end. The order
// matters because a linker searches libraries from left to right, so the maths and C libraries
// come after the C++ one. The hook allocates the result and does not free the array it replaces.
const int language_extra_output_count = 0;

int language_pre_link_step() {
  return 0;
}

namespace {

constexpr int flag_language_wrap = 2;
constexpr int flag_maths_library = 4;
constexpr int flag_c_library = 8;
constexpr int flag_skip = 16;

bool ends_with(const char* name, size_t length, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return length > n && std::strcmp(name + length - n, suffix) == 0;
}

bool is_header_name(const char* name, size_t length) {
  static const char* const suffixes[] = {".H",   ".h",   ".hpp", ".hp", ".hxx",
                                         ".h++", ".HPP", ".tcc", ".hh"};
  for (const char* s : suffixes)
    if (ends_with(name, length, s))
      return true;
  return false;
}

decoded_option artificial_input(const char* name) {
  decoded_option d;
  make_input_file_option(name, &d);
  d.mask = class_driver;
  return d;
}

bool is_cxx_language(const char* language) {
  return !std::strcmp(language, "c++") || !std::strcmp(language, "c++-cpp-output") ||
         !std::strcmp(language, "objective-c++") ||
         !std::strcmp(language, "objective-c++-cpp-output");
}

} // namespace

void lang_specific_driver(decoded_option** options_pointer, size_t* count_pointer,
                          int* added_libraries) {
  decoded_option* options = *options_pointer;
  const size_t count = *count_pointer;

  if (count == 1) {
    auto* result = static_cast<decoded_option*>(malloc_or_exit(2 * sizeof(decoded_option)));
    result[0] = options[0];
    result[1] = make_driver_option(opt_shared_libkob, nullptr);
    *options_pointer = result;
    *count_pointer = 2;
    return;
  }

  // 0 means nothing has called for the library yet, 1 link it, 2 link it statically and -1 leave
  // it out. Once -1 is set no later option changes it, so -c wins wherever it stands.
  int library = 0;
  bool need_math = true, need_experimental = false, static_link = false;
  bool shared_libkob = true, modules = false, saw_language = false;
  int which_library = 1;
  size_t added = 0;
  int* flags = static_cast<int*>(calloc_or_exit(count, sizeof(int)));

  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = options[i];
    if (d.error_bits & error_missing_argument)
      continue;
    const char* arg = d.argument;
    switch (d.option_index) {
    case option_input_file: {
      const size_t length = std::strlen(arg);
      if (length <= 1)
        break;
      // An explicit -x governs the next input, so that input gets no -x pair of its own and does
      // not ask for the library: -x c x.c stays as it is.
      if (saw_language) {
        saw_language = false;
        break;
      }
      if (length >= 3 && arg[length - 2] == '.') {
        const char last = arg[length - 1];
        if (last == 'c' || last == 'h' || last == 'i') {
          flags[i] |= flag_language_wrap;
          added += 2;
        }
      }
      if (library == 0 && (length == 2 || !is_header_name(arg, length)))
        library = 1;
      break;
    }
    case opt_c:
    case opt_S:
    case opt_E:
    case opt_M:
    case opt_MM:
    case opt_fsyntax_only:
    case opt_r:
    case opt_nostdlib:
    case opt_nodefaultlibs:
      library = -1;
      break;
    case opt_nostdlibxx:
      library = -1;
      flags[i] |= flag_skip;
      break;
    case opt_l:
      if (!std::strcmp(arg, "m")) {
        flags[i] |= flag_maths_library;
        need_math = false;
      } else if (!std::strcmp(arg, "c")) {
        flags[i] |= flag_c_library;
      } else if (library == 0) {
        library = 1;
      }
      break;
    case opt_Wl_comma_:
    case opt_Xlinker:
      if (library == 0)
        library = 1;
      break;
    case opt_x:
      if (library == 0 && is_cxx_language(arg))
        library = 1;
      saw_language = true;
      break;
    case opt_static:
      static_link = true;
      break;
    case opt_static_libkob:
      shared_libkob = false;
      break;
    case opt_static_libcxxrun:
      if (library != -1)
        library = 2;
      flags[i] |= flag_skip;
      break;
    case opt_stdlib_eq_:
      which_library = static_cast<int>(d.value);
      break;
    case opt__compile_std_module:
      modules = true;
      break;
    case opt_fcontracts:
      need_experimental = true;
      break;
    default:
      break;
    }
  }

  // An upper bound on what is written below. The module block writes six records but
  // --compile-std-module itself is dropped, hence 5; the first 4 covers two library names with the
  // -Bstatic and -Bdynamic pair, and the 1 after it -shared-libkob. For x.c alone the sum is
  // 1+2+2+1+4+1+4 = 15, of which 7 are used.
  const size_t capacity = 1 + count + added + (need_math ? 1 : 0) + 4 + 1 + (modules ? 5 : 0) +
                          (need_experimental ? 1 : 0) + 4;
  auto* result = static_cast<decoded_option*>(malloc_or_exit(capacity * sizeof(decoded_option)));
  size_t n = 0;
  result[n++] = options[0];
  const decoded_option* maths_option = nullptr;
  const decoded_option* c_option = nullptr;
  bool modules_inserted = false;

  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = options[i];
    // Only the first -lm is held back for the end; a repeated one stays in place, and so does the
    // first when no library is linked.
    if (library > 0 && (flags[i] & flag_maths_library) && !maths_option) {
      maths_option = &d;
      continue;
    }
    if (library > 0 && (flags[i] & flag_c_library) && !c_option) {
      c_option = &d;
      continue;
    }
    // The block goes before the first -x or input, so that no -x of the user's applies to it, and
    // its closing -x none keeps its language from reaching the user's files.
    if (modules && !modules_inserted &&
        (d.option_index == opt__compile_std_module || d.option_index == opt_x ||
         d.option_index == option_input_file)) {
      result[n++] = make_driver_option(opt_x, "c++-system-header");
      result[n++] = artificial_input("bits/cxxrun.h");
      result[n++] = make_driver_option(opt_x, "c++-system-module");
      result[n++] = artificial_input("bits/std.cc");
      result[n++] = artificial_input("bits/std.compat.cc");
      result[n++] = make_driver_option(opt_x, "none");
      modules_inserted = true;
    }
    // Tested after the insertion above, because this option may itself be the insertion point.
    if (d.option_index == opt__compile_std_module)
      continue;
    if (flags[i] & flag_skip)
      continue;
    if (flags[i] & flag_language_wrap) {
      const char last = d.argument[std::strlen(d.argument) - 1];
      const char* language = last == 'c' ? "c++" : last == 'h' ? "c++-header" : "c++-cpp-output";
      result[n++] = make_driver_option(opt_x, language);
      result[n++] = d;
      result[n++] = make_driver_option(opt_x, "none");
      continue;
    }
    result[n++] = d;
  }

  if (library > 0) {
    if (need_experimental && which_library == 1) {
      result[n++] = make_driver_option(opt_l, "cxxrunexp");
      ++*added_libraries;
    }
    if (library == 2 && !static_link)
      result[n++] = make_driver_option(opt_Wl_comma_, "-Bstatic");
    if (which_library == 2) {
      result[n++] = make_driver_option(opt_l, "c++");
      result[n++] = make_driver_option(opt_l, "c++abi");
      *added_libraries += 2;
    } else {
      result[n++] = make_driver_option(opt_l, "cxxrun");
      ++*added_libraries;
    }
    // Switches the linker back so that the -lm and -lc that follow are not forced to be static.
    // With -static the pair is unnecessary.
    if (library == 2 && !static_link)
      result[n++] = make_driver_option(opt_Wl_comma_, "-Bdynamic");
    // The user's own -lm is moved, not added, so it is not counted: -lm a.cc reports 1 added
    // library and a.cc reports 2.
    if (maths_option) {
      result[n++] = *maths_option;
    } else if (need_math) {
      result[n++] = make_driver_option(opt_l, "m");
      ++*added_libraries;
    }
    if (c_option)
      result[n++] = *c_option;
  }
  if (shared_libkob && !static_link)
    result[n++] = make_driver_option(opt_shared_libkob, nullptr);

  KOB_CHECK(n <= capacity);
  std::free(flags);
  *options_pointer = result;
  *count_pointer = n;
}
