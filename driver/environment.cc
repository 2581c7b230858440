// The environment manager and the exports that tell the driver's children what the driver
// decided. putenv keeps the text it is given, so every exported NAME=VALUE text is built in
// the collect arena, which lives until the process ends.
#include "driver/environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "driver/spec_switches.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/obstack.h"

namespace driver {

namespace {

bool can_restore = false;
bool debug_tracing = false;

// Variables replaced since setup, oldest first, with the value each had before (null when
// it was unset). Both texts are private copies.
std::vector<std::pair<char*, char*>> saved_values;

// The exports are built in the collect arena, which is never freed: the environment points
// into it.
obstack* export_arena() {
  return &collect_arena;
}

void grow_text(obstack* arena, const char* text) {
  obstack_grow(arena, text, std::strlen(text));
}

const char* finish_text(obstack* arena) {
  obstack_1grow(arena, '\0');
  return static_cast<const char*>(obstack_finish(arena));
}

// The kernel refuses to start a program when one environment string (NAME=VALUE and its
// NUL) is longer than this, and the failure would blame the child that could not start.
constexpr size_t environment_string_limit = 131072;

// The latest text exported for each variable, in the order the variables were first set:
// the children are started with them.
std::vector<const char*> exported_texts;

size_t name_length(const char* text) {
  const char* equals = std::strchr(text, '=');
  return equals ? static_cast<size_t>(equals - text) : std::strlen(text);
}

void remember_export(const char* text) {
  const size_t length = name_length(text);
  for (const char*& exported : exported_texts)
    if (name_length(exported) == length && std::strncmp(exported, text, length) == 0) {
      exported = text;
      return;
    }
  exported_texts.push_back(text);
}

// A variable too long for any child is the driver's error, reported before a child starts.
void check_environment_string(const char* text) {
  const size_t length = std::strlen(text);
  if (length + 1 <= environment_string_limit)
    return;
  const std::string name(text, name_length(text));
  fatal_error(0,
              "environment variable %qs is %zu bytes long, more than the system's limit of %zu "
              "bytes for one variable",
              name.c_str(), length + 1, environment_string_limit);
}

} // namespace

void env_manager::setup(bool restore_values, bool debug) {
  can_restore = restore_values;
  debug_tracing = debug;
}

const char* env_manager::getenv(const char* name) {
  const char* value = std::getenv(name);
  if (debug_tracing)
    std::fprintf(stderr, "env_manager::getenv (%s) -> %s\n", name, value ? value : "(null)");
  return value;
}

void env_manager::xput(const char* text) {
  if (debug_tracing)
    std::fprintf(stderr, "env_manager::xput (%s)\n", text);
  remember_export(text);
  // -v lists every variable the driver exports, so the commands it shows can be rerun.
  if (global_options.verbose_flag)
    print_notice(stderr, "%s\n", text);
  if (can_restore) {
    const char* equals = std::strchr(text, '=');
    KOB_CHECK(equals != nullptr);
    char* name = strndup_or_exit(text, static_cast<size_t>(equals - text));
    const char* old_value = std::getenv(name);
    if (debug_tracing)
      std::fprintf(stderr, "saving old value: %s\n", old_value ? old_value : "(null)");
    if (saved_values.capacity() == 0)
      saved_values.reserve(4);
    saved_values.emplace_back(name, old_value ? strdup_or_exit(old_value) : nullptr);
  }
  putenv(const_cast<char*>(text));
}

void env_manager::restore() {
  KOB_CHECK(can_restore);
  for (auto entry = saved_values.rbegin(); entry != saved_values.rend(); ++entry) {
    if (debug_tracing)
      std::printf("restoring saved key: %s value: %s\n", entry->first,
                  entry->second ? entry->second : "(null)");
    if (entry->second)
      setenv(entry->first, entry->second, 1);
    else
      unsetenv(entry->first);
    std::free(entry->first);
    std::free(entry->second);
  }
  saved_values.clear();
}

void check_exported_environment() {
  for (const char* text : exported_texts)
    check_environment_string(text);
}

void export_assembler_options() {
  if (collected_assembler_options.empty())
    return;
  obstack* arena = export_arena();
  grow_text(arena, "COLLECT_AS_OPTIONS=");
  bool first = true;
  for (const std::string& option : collected_assembler_options) {
    if (!first)
      obstack_1grow(arena, ' ');
    first = false;
    // The reader splits this text the way a shell does, so a quote inside an option is
    // written as '\'' and cannot end the word early and smuggle in further options.
    obstack_1grow(arena, '\'');
    for (char c : option) {
      if (c == '\'')
        grow_text(arena, "'\\''");
      else
        obstack_1grow(arena, c);
    }
    obstack_1grow(arena, '\'');
  }
  env_manager::xput(finish_text(arena));
}

void export_driver_path(const char* argv0) {
  obstack* arena = export_arena();
  grow_text(arena, "COLLECT_KOB=");
  grow_text(arena, argv0);
  env_manager::xput(finish_text(arena));
}

void export_lto_wrapper() {
  if (stop_before_link)
    return;
  char* found = locate_program("ltowrap");
  if (!found)
    return;
  // The spec text is interpreted later, so blanks in the installation path must not split it.
  set_static_spec(&lto_wrapper_spec, quote_blanks(found), true);
  obstack* arena = export_arena();
  grow_text(arena, "COLLECT_LTO_WRAPPER=");
  grow_text(arena, lto_wrapper_spec);
  env_manager::xput(finish_text(arena));
}

void export_offload_targets() {
  if (offload_target_list && offload_target_list[0]) {
    obstack* arena = export_arena();
    grow_text(arena, "OFFLOAD_TARGET_NAMES=");
    grow_text(arena, offload_target_list);
    env_manager::xput(finish_text(arena));
  }
  std::free(offload_target_list);
  offload_target_list = nullptr;
}

void export_search_list(path_prefix_list* list, const char* name, bool check_directories) {
  // Libraries come in multilib variants, programs do not: the same walks as
  // -print-search-dirs shows.
  bool with_multilib = list == &startfile_search_list;
  env_manager::xput(build_search_dir_list(list, name, check_directories, with_multilib));
}

} // namespace driver
