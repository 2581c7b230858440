// The Modula-2 language hook of olmm2. The Modula-2 compiler proper finds modules through
// named groups of directories rather than plain include directories, builds a scaffold (the
// program's start-up code) and needs to be told which dialect libraries make up the run
// time; the hook turns the user's command line into that form and appends the libraries a
// link needs. The pre-link step has nothing to do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/lang/hooks.h"
#include "libutil/check.h"
#include "libutil/memory.h"

const int language_extra_output_count = 0;

int language_pre_link_step() {
  return 0;
}

namespace {

constexpr int mark_dropped = 32;
constexpr int mark_needs_language = 2;

// One named group of module directories, as the compiler proper's -fm2-pathname= options
// describe them. Names point into the command line, which lives until exit.
struct m2_path_group {
  const char* name;
  bool root;
  std::vector<const char*> directories;
};

// Process-wide: the hook runs once per driver run. The vector's own destructor frees the
// groups at exit.
std::vector<m2_path_group> path_groups;
const char* current_group_name = "";

// A setting that records both whether its option was given and the value it ended with.
struct scaffold_setting {
  bool given;
  bool value;
};
scaffold_setting scaffold_dynamic;
scaffold_setting scaffold_static;
scaffold_setting scaffold_main;
scaffold_setting gen_module_list;
scaffold_setting use_list;

// The array being built: it is the incoming array itself until a record differs from the
// incoming one at the same position, so an unchanged line costs no copy.
const decoded_option* incoming_options;
size_t incoming_count;
decoded_option* new_options;
size_t new_count;
size_t new_capacity;

bool same_text(const char* a, const char* b) {
  return a == b || (a && b && std::strcmp(a, b) == 0);
}

bool decoded_options_equal(const decoded_option& a, const decoded_option& b) {
  if (a.option_index != b.option_index || !same_text(a.argument, b.argument) ||
      !same_text(a.original_text, b.original_text) || a.canonical_count != b.canonical_count ||
      a.value != b.value || a.error_bits != b.error_bits)
    return false;
  for (size_t i = 0; i < 4; i++)
    if (!same_text(a.canonical[i], b.canonical[i]))
      return false;
  return true;
}

bool private_copy_made() {
  return new_options != incoming_options;
}

void append_decoded_option(const decoded_option& record) {
  if (!private_copy_made()) {
    if (new_count < incoming_count && decoded_options_equal(record, incoming_options[new_count])) {
      new_count++;
      return;
    }
    new_capacity = 4 * incoming_count + 20;
    auto* copy = new_array_or_exit<decoded_option>(new_capacity);
    for (size_t i = 0; i < new_count; i++)
      copy[i] = incoming_options[i];
    new_options = copy;
  }
  if (new_count == new_capacity)
    fatal_error(UNKNOWN_LOCATION, "overflowed output argument list for %qs", record.original_text);
  new_options[new_count++] = record;
}

void append_option(size_t index, const char* argument, int64_t value = 1) {
  decoded_option d;
  make_decoded_option(index, argument, value, class_driver, &d);
  append_decoded_option(d);
}

void append_library(const char* name, int* added_libraries) {
  append_option(opt_l, name);
  ++*added_libraries;
}

void add_m2_include_dir(const char* directory) {
  if (!path_groups.empty() && std::strcmp(path_groups.back().name, current_group_name) == 0) {
    path_groups.back().directories.push_back(directory);
    return;
  }
  path_groups.push_back({current_group_name, false, {directory}});
}

// The texts the hook makes live in the option arena, beside the texts of the command line,
// until exit; the old list is not freed.
char* append_comma_item(const char* list, const char* name) {
  if (!list)
    return options_concat(name, nullptr);
  return options_concat(list, ",", name, nullptr);
}

const char* add_m2_system_library(const char* list, const char* name) {
  static const char* const abbreviations[][2] = {
      {"iso", "m2iso"}, {"pim", "m2pim"}, {"min", "m2min"}, {"log", "m2log"}, {"cor", "m2cor"}};
  for (const auto& row : abbreviations)
    if (std::strcmp(name, row[0]) == 0 || std::strcmp(name, row[1]) == 0)
      return append_comma_item(list, row[1]);
  error("%qs is not a valid Modula-2 system library name or abbreviation", name);
  return list;
}

// Splits TEXT at commas and keeps the pieces that name a library; null when none does. An
// empty piece after a final comma is not a piece.
const char* normalise_library_list(const char* text) {
  const char* list = nullptr;
  const char* p = text;
  while (*p) {
    const char* comma = std::strchr(p, ',');
    const size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    std::string piece(p, n);
    list = add_m2_system_library(list, piece.c_str());
    if (!comma)
      break;
    p = comma + 1;
  }
  return list;
}

bool has_extension(const char* name, const char* extension) {
  const char* dot = std::strrchr(name, '.');
  return dot && extension && std::strcmp(dot, extension) == 0;
}

} // namespace

void lang_specific_driver(decoded_option** options_pointer, size_t* count_pointer,
                          int* added_libraries) {
  incoming_options = *options_pointer;
  incoming_count = *count_pointer;
  new_options = *options_pointer;
  new_count = 0;
  new_capacity = 0;
  // Called once per run; starting afresh keeps a second call (the tests) independent.
  path_groups.clear();
  current_group_name = "";
  scaffold_dynamic = {false, true};
  scaffold_static = {false, false};
  scaffold_main = {false, false};
  gen_module_list = {false, true};
  use_list = {false, false};

  const decoded_option* options = incoming_options;
  const size_t count = incoming_count;
  std::vector<int> marks(count, 0);

  const char* dialect = "pim";
  const char* library_list = nullptr;
  bool linking = true;
  bool static_cxx_asked = false, static_cxx_excluded = false;
  bool use_libraries = true, shared_dialect_libraries = true, static_link = false;
  bool shared_libkob = true, need_maths = true, need_thread = true;
  int64_t cxx_library_kind = 1;
  bool plugin = false, verbose = false, pathname_seen = false;
  const char* source_suffix = nullptr;
  const char* language = nullptr;

  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = options[i];
    // The driver reports a missing argument; there is nothing here to act on.
    if (d.error_bits & error_missing_argument)
      continue;
    const char* arg = d.argument;
    const bool on = d.value != 0;
    switch (d.option_index) {
    case opt__help:
    case opt__help_eq_:
      *added_libraries = 0;
      return;
    case opt_E:
    case opt_M:
    case opt_MM:
    case opt_S:
    case opt_c:
    case opt_fsyntax_only:
    case opt_r:
      linking = false;
      static_cxx_excluded = true;
      break;
    case opt_nodefaultlibs:
    case opt_nostdlib:
    case opt_nostdlibxx:
      static_cxx_excluded = true;
      break;
    case opt_l:
      if (std::strcmp(arg, "m") == 0)
        need_maths = false;
      break;
    case opt_static_libcxxrun:
      marks[i] |= mark_dropped;
      static_cxx_asked = true;
      break;
    case opt_Winvalid_pch:
    case opt_fpch_deps:
    case opt_fpch_preprocess:
      marks[i] |= mark_dropped;
      break;
    case opt_I:
      marks[i] |= mark_dropped;
      add_m2_include_dir(arg);
      break;
    case opt_fm2_pathname_eq_:
      marks[i] |= mark_dropped;
      current_group_name = arg;
      pathname_seen = true;
      break;
    case opt_fm2_pathname_root_eq_:
      marks[i] |= mark_dropped;
      path_groups.push_back({arg, true, {}});
      break;
    case opt_fiso:
      dialect = "iso";
      break;
    case opt_fpim:
      dialect = "pim";
      break;
    case opt_fpim2:
      dialect = "pim2";
      break;
    case opt_fpim3:
      dialect = "pim3";
      break;
    case opt_fpim4:
      dialect = "pim4";
      break;
    case opt_flibs_eq_:
      marks[i] |= mark_dropped;
      library_list = options_concat(arg, nullptr);
      use_libraries = on;
      break;
    case opt_fmod_eq_:
      source_suffix = options_concat(arg, nullptr);
      break;
    case opt_fm2_plugin:
      marks[i] |= mark_dropped;
      plugin = on;
      break;
    case opt_fpthread:
      marks[i] |= mark_dropped;
      need_thread = on;
      break;
    case opt_fscaffold_dynamic:
      marks[i] |= mark_dropped;
      scaffold_dynamic = {true, on};
      break;
    case opt_fscaffold_static:
      marks[i] |= mark_dropped;
      scaffold_static = {true, on};
      break;
    case opt_fscaffold_main:
      marks[i] |= mark_dropped;
      scaffold_main = {true, on};
      break;
    case opt_fgen_module_list_eq_:
      gen_module_list = {true, on};
      break;
    case opt_fuse_list_eq_:
      use_list = {true, on};
      break;
    case opt_static:
      static_link = true;
      break;
    case opt_static_libkob:
      shared_libkob = false;
      break;
    case opt_static_libolmm2:
      marks[i] |= mark_dropped;
      shared_dialect_libraries = false;
      break;
    case opt_stdlib_eq_:
      cxx_library_kind = d.value;
      break;
    case opt_v:
      verbose = true;
      break;
    case opt_x:
      language = arg;
      break;
    case option_input_file:
      if (has_extension(arg, ".mod") || has_extension(arg, source_suffix))
        marks[i] |= mark_needs_language;
      break;
    default:
      break;
    }
  }
  const bool static_cxx_wanted = static_cxx_asked && !static_cxx_excluded;

  if (language && std::strcmp(language, "modula-2") != 0)
    return;
  if (!pathname_seen)
    add_m2_include_dir(".");
  if (scaffold_static.given && scaffold_static.value) {
    if (scaffold_dynamic.given && scaffold_dynamic.value)
      error("%qs and %qs cannot both be enabled", "-fscaffold-dynamic", "-fscaffold-static");
    if (!scaffold_dynamic.given)
      scaffold_dynamic.value = false;
  }
  if (use_list.value && gen_module_list.value) {
    if (gen_module_list.given)
      error("%qs and %qs cannot both be enabled", "-fgen-module-list=", "-fuse-list=");
    else
      gen_module_list.value = false;
  }

  append_decoded_option(options[0]);
  const bool wrap_sources = !language && source_suffix;
  for (size_t i = 1; i < count; i++) {
    if (marks[i] & mark_dropped)
      continue;
    const bool wrap = wrap_sources && (marks[i] & mark_needs_language);
    if (wrap)
      append_option(opt_x, "modula-2");
    append_decoded_option(options[i]);
    if (wrap)
      append_option(opt_x, "none");
  }

  for (const m2_path_group& group : path_groups) {
    if (group.root)
      append_option(opt_fm2_pathname_rootI_eq_, group.name);
    else
      append_option(opt_fm2_pathname_eq_, group.name[0] ? group.name : "-");
    for (const char* directory : group.directories)
      append_option(opt_fm2_pathnameI, directory);
  }
  path_groups.clear();

  if (!use_list.given && !gen_module_list.given &&
      (linking || (scaffold_main.given && scaffold_main.value)))
    append_option(opt_fgen_module_list_eq_, "-");
  if (scaffold_dynamic.given || scaffold_dynamic.value)
    append_option(opt_fscaffold_dynamic, nullptr, scaffold_dynamic.value);
  if (scaffold_static.given)
    append_option(opt_fscaffold_static, nullptr, scaffold_static.value);
  if (scaffold_main.given)
    append_option(opt_fscaffold_main, nullptr, scaffold_main.value);
  else if (linking)
    append_option(opt_fscaffold_main, nullptr, 1);

  const char* libraries = nullptr;
  if (use_libraries) {
    if (!library_list)
      library_list =
          std::strcmp(dialect, "iso") == 0 ? "m2iso,m2cor,m2pim,m2log" : "m2cor,m2log,m2pim,m2iso";
    libraries = normalise_library_list(library_list);
    // When every name was rejected the compiler proper is told of no library at all, not
    // left to assume its default set.
    append_option(opt_flibs_eq_, libraries ? libraries : "");
  } else {
    append_option(opt_flibs_eq_, "-", 0);
  }
  if (plugin)
    append_option(opt_fplugin_eq_, "m2rte");

  if (linking) {
    if (use_libraries && libraries) {
      if (!shared_dialect_libraries)
        append_option(opt_Wl_comma_, "-Bstatic");
      std::string list = libraries;
      size_t start = 0;
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
          comma = list.size();
        append_library(options_concat(list.substr(start, comma - start).c_str(), nullptr),
                       added_libraries);
        start = comma + 1;
      }
      if (!shared_dialect_libraries)
        append_option(opt_Wl_comma_, "-Bdynamic");
    }
    const bool wrap_cxx = static_cxx_wanted && !static_link;
    if (wrap_cxx)
      append_option(opt_Wl_comma_, "-Bstatic");
    if (cxx_library_kind == 2) {
      append_library("c++", added_libraries);
      append_library("c++abi", added_libraries);
    } else {
      append_library("cxxrun", added_libraries);
    }
    if (wrap_cxx)
      append_option(opt_Wl_comma_, "-Bdynamic");
  }
  if (need_maths)
    append_library("m", added_libraries);
  if (need_thread)
    append_library("pthread", added_libraries);
  if (shared_libkob && !static_link)
    append_option(opt_shared_libkob, nullptr);

  if (verbose && private_copy_made()) {
    std::fputs(gettext("Driving:"), stderr);
    for (size_t i = 0; i < new_count; i++)
      std::fprintf(stderr, " %s", new_options[i].original_text);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "new argc = %d, added_libraries = %d\n", static_cast<int>(new_count),
                 *added_libraries);
  }
  *options_pointer = new_options;
  *count_pointer = new_count;
}
