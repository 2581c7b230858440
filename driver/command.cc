// Command processing: the language hook, handling of every decoded option, the output
// checks, and the classification of the inputs before anything runs.
#include "driver/command.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "driver/lang/hooks.h"
#include "driver/option_handler.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "options/handle.h"
#include "options/suggest.h"

namespace driver {

std::vector<switch_entry> switch_table;
std::vector<input_file_entry> input_table;
int added_library_count = 0;
option_values global_options;
option_values global_options_set;

void record_switch(const char* text, size_t argument_count, const char* const* arguments,
                   bool validated, bool known) {
  switch_entry entry = {};
  entry.text = strdup_or_exit(text);
  if (argument_count) {
    entry.arguments = new_array_or_exit<const char*>(argument_count + 1);
    for (size_t i = 0; i < argument_count; i++)
      entry.arguments[i] = strdup_or_exit(arguments[i]);
    entry.arguments[argument_count] = nullptr;
  }
  entry.known = known;
  entry.validated = validated;
  switch_table.push_back(entry);
}

void add_input_file(const char* name, const char* language, bool artificial) {
  input_file_entry entry = {};
  entry.name = name;
  entry.language = language;
  entry.artificial = artificial;
  input_table.push_back(entry);
}

void reset_command_tables() {
  switch_table.clear();
  input_table.clear();
  added_library_count = 0;
}

namespace {

bool has_option(const decoded_option* decoded, size_t count, size_t index) {
  for (size_t i = 1; i < count; i++)
    if (decoded[i].option_index == index)
      return true;
  return false;
}

// True when both names resolve to the same file (or the same text when unresolvable).
bool same_file(const char* a, const char* b) {
  char* real_a = resolve_real_path(a);
  char* real_b = resolve_real_path(b);
  const bool same = real_a && real_b && std::strcmp(real_a, real_b) == 0;
  std::free(real_a);
  std::free(real_b);
  return same;
}

} // namespace

void process_command(decoded_option** decoded_pointer, size_t* count_pointer) {
  reset_command_tables();

  // Search lists, relocation and the environment's directories belong to the specs set-up,
  // which is not built yet; the language hook runs where it will then run.
  lang_specific_driver(decoded_pointer, count_pointer, &added_library_count);
  decoded_option* decoded = *decoded_pointer;
  const size_t count = *count_pointer;

  option_handler_set handlers = {};
  handlers.unknown_option_callback = driver_unknown_option;
  handlers.wrong_language_callback = driver_wrong_language_option;
  handlers.handler_count = 3;
  handlers.handlers[0] = {driver_handle_option, class_driver};
  handlers.handlers[1] = {common_handle_option_stand_in, class_common};
  handlers.handlers[2] = {target_handle_option_stand_in, class_target};
  language_mark = -1;

  if (has_option(decoded, count, opt_c) || has_option(decoded, count, opt_S) ||
      has_option(decoded, count, opt_E))
    stop_before_link = true;

  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = decoded[i];
    if (d.option_index == option_input_file) {
      add_input_file(d.argument, current_language, d.mask == class_driver);
      continue;
    }
    read_cmdline_option(&global_options, &global_options_set, &d, 0, class_driver, &handlers,
                        diagnostics::global_context);
  }

  if (output_name) {
    if (std::strcmp(output_name, "-") != 0 && std::strcmp(output_name, "/dev/null") != 0) {
      for (const input_file_entry& input : input_table) {
        if (input.language && input.language[0] == '*')
          continue;
        if (same_file(input.name, output_name))
          fatal_error(0, "input file %qs is the same as output file", output_name);
      }
    }
    if (!output_name[0])
      fatal_error(0, "output filename may not be empty");
  }

  if (save_temps_mode && has_option(decoded, count, opt_pipe))
    warning(0, "%<-pipe%> ignored because %<-save-temps%> specified");

  if (!input_table.empty() && static_cast<int>(input_table.size()) == language_mark &&
      current_language)
    warning(0, "%<-x %s%> after last input file has no effect", current_language);

  if (input_table.empty() && (subprocess_help_level || help_requested || version_requested))
    add_input_file("help-dummy", "c", false);
}

void report_unrecognized_switches(option_suggester& proposer) {
  for (const switch_entry& s : switch_table) {
    if (s.validated)
      continue;
    // Stand-in until the specs validate the switches they name: only switches that no
    // option of the table matches are reported for now.
    if (s.known)
      continue;
    if (const char* hint = proposer.suggest_option(s.text))
      error("unrecognized command-line option %<-%s%>; did you mean %<-%s%>?", s.text, hint);
    else
      error("unrecognized command-line option %<-%s%>", s.text);
  }
}

namespace {

// Stand-in for the compiler table: an input has a compiler when its language is given
// (not "*") or its suffix is one the collection compiles or assembles.
bool has_compiler(const input_file_entry& input) {
  if (input.language)
    return input.language[0] != '*';
  const char* dot = std::strrchr(input.name, '.');
  if (!dot || std::strchr(dot, '/'))
    return false;
  static const char* const suffixes[] = {
      ".c",   ".cc", ".cp",  ".cxx", ".cpp", ".c++",  ".C",   ".CPP",  ".ii",   ".i",   ".h",
      ".hh",  ".H",  ".hp",  ".hxx", ".hpp", ".HPP",  ".h++", ".tcc",  ".s",    ".S",   ".sx",
      ".m",   ".mm", ".M",   ".mi",  ".mii", ".d",    ".di",  ".go",   ".mod",  ".def", ".f",
      ".f90", ".F",  ".F90", ".ads", ".adb", ".cppm", ".ccm", ".cxxm", ".c++m", ".ixx"};
  for (const char* s : suffixes)
    if (!std::strcmp(dot, s))
      return true;
  return false;
}

} // namespace

bool classify_inputs(std::vector<unsigned char>& explicit_link_inputs) {
  if (static_cast<int>(input_table.size()) == added_library_count)
    fatal_error(0, "no input files");
  if (errors_seen())
    return true;
  explicit_link_inputs.assign(input_table.size(), 0);
  // No compiler of the stand-in table combines inputs, so combining never applies yet.
  int counted = 0;
  for (size_t i = 0; i < input_table.size(); i++) {
    input_file_entry& input = input_table[i];
    const bool found = has_compiler(input);
    if (input.artificial) {
      // recorded only
    } else if (found) {
      counted++;
    } else {
      explicit_link_inputs[i] = 1;
    }
    input.compiled = input.preprocessed = false;
  }
  if (stop_before_link && output_given && counted > 1)
    fatal_error(0, "cannot specify %<-o%> with %<-c%>, %<-S%> or %<-E%> with multiple files");
  return false;
}

} // namespace driver
