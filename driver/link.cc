// The link step. It runs once, after every input was compiled: it turns the dump prefix of
// the compilations into the one of the link outputs, chooses the linker program and the
// plug-in, exports the search lists the linker wrapper reads, and runs the link command
// spec; when nothing is linked it says which linker inputs went unused.
#include "driver/link.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <unistd.h>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/driver.h"
#include "driver/environment.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "driver/spec_switches.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "options/jobserver.h"

namespace driver {

namespace {

bool is_linker_word(const input_file_entry& input) {
  return input.language && input.language[0] == '*';
}

// A dump prefix "ab-" of the compilations becomes "ab." for the link step; an auxiliary base
// name becomes such a prefix itself.
void set_link_dump_names() {
  if (aux_base && aux_base[0]) {
    const std::string prefix = std::string(dump_dir ? dump_dir : "") + aux_base + ".";
    std::free(const_cast<char*>(dump_dir));
    dump_dir = strdup_or_exit(prefix.c_str());
    dump_dir_length += std::strlen(aux_base) + 1;
    dump_dir_dash_added = true;
  } else if (dump_dir_dash_added) {
    KOB_CHECK(dump_dir && dump_dir_length > 0 && dump_dir[dump_dir_length - 1] == '-');
    char* text = strdup_or_exit(dump_dir);
    text[dump_dir_length - 1] = '.';
    dump_dir = text;
  }
  if (dump_dir_dash_added) {
    KOB_CHECK(dump_dir_length > 0 && dump_dir[dump_dir_length - 1] == '.');
    dump_dir_length--;
  }
  std::free(const_cast<char*>(aux_base));
  aux_base = nullptr;
  aux_base_length = 0;
  current_input.base_name = nullptr;
  current_input.base_length_with_suffix = 0;
  current_input.base_length_without_suffix = 0;
}

bool plugin_refused() {
  for (size_t i = 0; i < switch_table.size(); i++) {
    const switch_entry& s = switch_table[i];
    if (s.text && std::strcmp(s.text, "fno-use-linker-plugin") == 0 &&
        switch_is_live(static_cast<int>(i), -1))
      return true;
  }
  return false;
}

void choose_linker_programs(const char* argv0) {
  if (linker_spec && std::strcmp(linker_spec, "linkwrap") == 0) {
    char* found = locate_program("linkwrap");
    if (!found)
      set_static_spec(&linker_spec, "ld", false);
    std::free(found);
  }
  if (!plugin_refused()) {
    char* plugin = lookup_in_prefixes(&program_search_list, "ltoplugin.so", R_OK, false);
    if (!plugin)
      fatal_error(0, "%<-fuse-linker-plugin%>, but %s not found", "ltoplugin.so");
    set_static_spec(&linker_plugin_file_spec, quote_blanks(plugin), true);
  }
  set_static_spec(&lto_kob_spec, argv0, false);
}

void check_linker_input(const char* name) {
  if (access(name, R_OK) == 0)
    return;
  if (errno == ENOENT || errno == ENOTDIR)
    error("%s: linker input file not found: %m", name);
  else
    error("%s: linker input file not readable: %m", name);
}

} // namespace

void drop_inactive_jobserver() {
  options::jobserver_client jobserver;
  if (!jobserver.active && !jobserver.skipped_makeflags.empty()) {
    // The text stays in the environment for the rest of the run.
    env_manager::xput(strdup_or_exit(jobserver.skipped_makeflags.c_str()));
  }
}

void maybe_run_linker(const char* argv0, const std::vector<unsigned char>& explicit_link_inputs) {
  int linker_inputs = 0;
  for (size_t i = 0; i < input_table.size(); i++)
    if ((i < explicit_link_inputs.size() && explicit_link_inputs[i]) ||
        (i < output_names.size() && output_names[i]))
      linker_inputs++;

  set_link_dump_names();

  // A file meant for the linker that is missing or unreadable (an @file that could not be
  // expanded is such a name too) is reported here, before the linker is run with it.
  if (!stop_before_link && !commands_only_count && subprocess_help_level < 2)
    for (size_t i = 0; i < input_table.size(); i++)
      if (i < explicit_link_inputs.size() && explicit_link_inputs[i] &&
          !is_linker_word(input_table[i]))
        check_linker_input(input_table[i].name);

  if (linker_inputs > 0 && !errors_seen() && subprocess_help_level < 2) {
    const int commands_before = commands_run_count;
    drop_inactive_jobserver();
    if (!stop_before_link)
      choose_linker_programs(argv0);
    // The children look programs up in the directories that exist; listing each candidate
    // of the walk (three for a COMPILER_PATH entry) would make a long COMPILER_PATH several
    // times longer, and again in a driver that a child runs.
    export_search_list(&program_search_list, "COMPILER_PATH", true);
    export_search_list(&startfile_search_list, "LIBRARY_PATH", true);
    if (subprocess_help_level == 1) {
      std::fputs(gettext("\nLinker options\n==============\n\n"), stdout);
      std::fputs(gettext("Use \"-Wl,OPTION\" to pass \"OPTION\" to the linker.\n\n"), stdout);
      flush_standard_output();
    }
    if (run_spec(link_command_spec) < 0) {
      diagnostics::diagnostic_counters& counters =
          diagnostics::global_context->m_diagnostic_counters;
      counters.m_count_for_kind[diagnostics::kind_error] = 1;
    }
    if (commands_run_count != commands_before)
      return;
  }
  if (errors_seen())
    return;

  for (size_t i = 0; i < input_table.size(); i++) {
    const input_file_entry& input = input_table[i];
    if (i >= explicit_link_inputs.size() || !explicit_link_inputs[i] || is_linker_word(input))
      continue;
    const char* name = i < output_names.size() && output_names[i] ? output_names[i] : input.name;
    warning(0, "%s: linker input file unused because linking not done", name);
    if (access(name, F_OK) < 0)
      error("%s: linker input file not found: %m", name);
  }
}

} // namespace driver
