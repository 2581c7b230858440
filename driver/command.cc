// Command processing: the language hook, handling of every decoded option, the output
// checks, and the classification of the inputs before anything runs.
#include "driver/command.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/compiler_table.h"
#include "driver/environment.h"
#include "driver/lang/hooks.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/queries.h"
#include "driver/spec_state.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "options/common_handler.h"
#include "options/handle.h"
#include "options/relocation.h"
#include "options/suggest.h"
#include "options/target_rs6000.h"

namespace driver {

// The tables own their copies of the switch texts for the whole run; they are never torn down
// at exit, so what they hold stays reachable to the end.
[[clang::no_destroy]] std::vector<switch_entry> switch_table;
// Holds files and linker words in one sequence, because their order matters to the linker. A
// language starting with '*' marks a linker word. Names are stored as the pointers handed in,
// without a copy.
[[clang::no_destroy]] std::vector<input_file_entry> input_table;
// Filled in by the language hook. classify_inputs compares it with the number of inputs, so
// libraries added by the driver do not pass for something to compile.
int added_library_count = 0;
// Set together with relocated_prefix and read only when that is set. It may point at the
// standard_exec_prefix literal, so it must not be freed.
const char* relocated_libexec_prefix = nullptr;
// Filled through the shared handlers, first from the command line and later from self specs, so
// both sources add to the same values.
option_values global_options;
option_values global_options_set;

// Copies the text and the arguments, so the caller's buffers may go away afterwards. The argument
// vector ends in a null pointer; without arguments it stays null itself. An entry left with
// validated false is reported by report_unrecognized_switches.
void record_switch(const char* text, size_t argument_count, const char* const* arguments,
                   bool validated, bool known) {
  switch_entry entry = {};
  entry.text = strdup_or_exit(text);
  if (argument_count) {
    // One slot more than the arguments, for the terminating null: two arguments take three slots.
    entry.arguments = new_array_or_exit<const char*>(argument_count + 1);
    for (size_t i = 0; i < argument_count; i++)
      entry.arguments[i] = strdup_or_exit(arguments[i]);
    entry.arguments[argument_count] = nullptr;
  }
  entry.known = known;
  entry.validated = validated;
  switch_table.push_back(entry);
}

// Keeps both pointers as given, so name and language have to outlive the table entry. The literals
// passed within process_command meet this by themselves.
void add_input_file(const char* name, const char* language, bool artificial) {
  input_file_entry entry = {};
  entry.name = name;
  entry.language = language;
  entry.artificial = artificial;
  input_table.push_back(entry);
}

// Run at the start of process_command, so that a second run in the same process does not see the
// first one's entries. Option values and flags such as stop_before_link are not touched here.
void reset_command_tables() {
  switch_table.clear();
  input_table.clear();
  added_library_count = 0;
}

namespace {

// The handlers every option of a driver run goes through, the command line's and the
// self specs' alike.
const option_handler_set& driver_option_handlers() {
  // Built once, on first use, and shared by both callers. handler_count has to match the slots
  // filled below it, and each slot pairs a handler with the option class it serves.
  static const option_handler_set handlers = [] {
    option_handler_set h = {};
    h.unknown_option_callback = driver_unknown_option;
    h.wrong_language_callback = driver_wrong_language_option;
    h.handler_count = 3;
    h.handlers[0] = {driver_handle_option, class_driver};
    h.handlers[1] = {common_handle_option, class_common};
    h.handlers[2] = {target_handle_option, class_target};
    return h;
  }();
  return handlers;
}

// Starts at 1 because element 0 stands for the program name. It compares the option index alone,
// so the argument or value given with the option plays no part.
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
  // If either call gives null, the files count as different.
  const bool same = real_a && real_b && std::strcmp(real_a, real_b) == 0;
  std::free(real_a);
  std::free(real_b);
  return same;
}

} // namespace

namespace {

// Where an installation that was not moved keeps its libraries and programs, and where its
// driver is.
constexpr const char* standard_exec_prefix = "/usr/lib/kob/";
// Passed with argv0 to find out whether the driver was started from another place than this one.
constexpr const char* standard_bindir_prefix = "/usr/bin/";
constexpr const char* configured_triple = "powerpc64le-linux-olm";

// -fwpa or -fwpa= is among the options (whole-program analysis reads only LTO inputs).
bool wpa_given = false;

// Splits a ':'-separated directory list; an empty element stands for "./" and every
// element ends in "/".
std::vector<std::string> split_directory_list(const char* value) {
  // A null list gives no directories, but an empty text gives one, "./". The value "a::b/" becomes
  // "a/", "./" and "b/".
  std::vector<std::string> directories;
  if (!value)
    return directories;
  const char* start = value;
  for (;;) {
    const char* end = std::strchr(start, ':');
    std::string element = end ? std::string(start, end) : std::string(start);
    if (element.empty())
      element = "./";
    else if (element.back() != '/')
      element += '/';
    directories.push_back(element);
    if (!end)
      break;
    // After a trailing ':' this points at the terminator, so the next round adds a final "./".
    start = end + 1;
  }
  return directories;
}

// Fixes where the installation lives and fills the search lists from the environment.
void set_up_search_lists(decoded_option* decoded, size_t count, const char* argv0) {
  // The environment variable wins over the place the driver was started from; argv0 is looked at
  // only when the variable is unset.
  relocated_prefix = env_manager::getenv("KOB_EXEC_PREFIX");
  bool keep_links = false;
  // Looks through the decoded options directly, because this runs before the handlers have seen
  // any of them.
  for (size_t i = 1; i < count; i++)
    if (decoded[i].option_index == opt_no_canonical_prefixes)
      keep_links = true;
  auto relative = keep_links ? relative_prefix_keep_links : relative_prefix;
  if (relocated_prefix) {
    // The name is joined without a separator, so the variable's text has to end in "/" for this to
    // name a program inside that directory.
    std::string program = std::string(relocated_prefix) + "kob";
    char* found = relative(program.c_str(), standard_exec_prefix, standard_exec_prefix);
    relocated_libexec_prefix = found ? found : standard_exec_prefix;
  } else if (argv0) {
    // A null result leaves relocated_prefix null, and add_standard_prefixes then falls back on the
    // fixed directories.
    char* found = relative(argv0, standard_bindir_prefix, standard_exec_prefix);
    if (found) {
      relocated_prefix = found;
      relocated_libexec_prefix = found;
      std::string assignment = std::string("KOB_EXEC_PREFIX=") + found;
      // Hands over a heap copy, since the string built above ends with this block while the
      // environment entry has to last.
      env_manager::xput(strdup_or_exit(assignment.c_str()));
    }
  }
}

void add_relocated_and_environment_prefixes() {
  if (relocated_prefix) {
    const size_t n = std::strlen(relocated_prefix);
    // "/lib/kob/" is 9 characters long, and the strict comparison requires something in front of
    // it. "/opt/x/lib/kob/" has 15, so the first 6, "/opt/x", become the standard prefix.
    if (n > 9 && std::strcmp(relocated_prefix + n - 9, "/lib/kob/") == 0)
      options::set_std_prefix(relocated_prefix, n - 9);
    insert_prefix(&program_search_list, relocated_libexec_prefix, "KOB", 1, 0, 0);
    insert_prefix(&startfile_search_list, relocated_prefix, "KOB", 1, 0, 0);
  }
  // The same directories serve the search for programs and for included files, in the order in
  // which the variable lists them.
  for (const std::string& d : split_directory_list(env_manager::getenv("COMPILER_PATH"))) {
    insert_prefix(&program_search_list, d.c_str(), nullptr, 1, 0, 0);
    insert_prefix(&include_search_list, d.c_str(), nullptr, 1, 0, 0);
  }
  // The host's library directories mean nothing to a cross compiler.
  if (std::strcmp(cross_compile_spec, "0") == 0) {
    // Both variables feed one list, with the directories of LIBRARY_PATH inserted before those of
    // LPATH.
    for (const char* variable : {"LIBRARY_PATH", "LPATH"})
      for (const std::string& d : split_directory_list(env_manager::getenv(variable)))
        insert_prefix(&startfile_search_list, d.c_str(), nullptr, 1, 0, 1);
  }
}

// The fixed directories are added only when no relocated prefix is known; the tool directory is
// added in both cases, built on whichever prefix applies.
void add_standard_prefixes() {
  if (!relocated_prefix) {
    insert_prefix(&program_search_list, standard_exec_prefix, "KOB", 1, 1, 0);
    insert_prefix(&program_search_list, standard_exec_prefix, "ANVIL", 1, 2, 0);
    insert_prefix(&program_search_list, standard_exec_prefix, "ANVIL", 1, 2, 0);
    insert_prefix(&startfile_search_list, standard_exec_prefix, "ANVIL", 1, 1, 0);
  }
  // The four ".." undo the version, the triple, "kob" and "lib". From "/usr/lib/kob/" the path
  // therefore leads to "/usr/", followed by the target machine's directory.
  const std::string tool_directory =
      std::string(relocated_prefix ? relocated_prefix : standard_exec_prefix) + configured_triple +
      "/" + major_version_text + "/" + "../../../../" + target_machine + "/";
  insert_prefix(&program_search_list, (tool_directory + "bin/").c_str(), "ANVIL", 1, 0, 0);
  insert_prefix(&startfile_search_list, (tool_directory + "lib/").c_str(), "ANVIL", 1, 0, 1);
}

// The environment counts only while the mode is 0. There "-g0" gives mode 2 with that text, "1"
// gives mode 3 with "-gtoggle", and "0" or an empty value changes nothing. A negative mode becomes
// 0 without the variable being read.
void set_compare_debug_from_environment() {
  if (compare_debug_mode == 0) {
    const char* value = env_manager::getenv("KOB_COMPARE_DEBUG");
    if (value && value[0] == '-') {
      compare_debug_mode = 2;
      compare_debug_options = value;
    } else if (value && value[0] && std::strcmp(value, "0") != 0) {
      compare_debug_mode = 3;
      compare_debug_options = "-gtoggle";
    }
  } else if (compare_debug_mode < 0) {
    compare_debug_mode = 0;
    compare_debug_options = nullptr;
  }
}

bool is_linker_only(const input_file_entry& input) {
  return input.language && input.language[0] == '*';
}

// Null parts count as empty, which lets callers extend a dump_dir that is still null: null, "foo"
// and "-" give "foo-". The result is a new heap string.
char* concat3(const char* a, const char* b, const char* c) {
  std::string text = std::string(a ? a : "") + (b ? b : "") + (c ? c : "");
  return strdup_or_exit(text.c_str());
}

// The last path component without the text from its last '.' (a leading '.' does not
// count).
std::string strip_last_suffix(const char* name) {
  // "dir/x.tar.o" gives "x.tar", while ".o" stays whole because its only dot is at position 0.
  std::string base = path_basename(name);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0)
    base.erase(dot);
  return base;
}

// The suffix has to be shorter than the text, so cutting it off leaves at least one character:
// ".c" is no proper suffix of ".c".
bool is_proper_suffix(const char* suffix, const char* text) {
  const size_t a = std::strlen(suffix), b = std::strlen(text);
  return a < b && std::strcmp(text + b - a, suffix) == 0;
}

// Names of the dump and auxiliary outputs, from -dumpdir, -dumpbase, -dumpbase-ext,
// -save-temps and the output name.
void set_dump_and_aux_names() {
  // Remembered first, because dump_dir is rewritten below and the later branches still need to
  // know whether it was given from outside.
  const bool explicit_dump_dir = dump_dir != nullptr;
  const bool pseudo_output = output_name && is_pseudo_output(output_name);
  if ((dump_dir && !save_temps_overrides_dumpdir) || pseudo_output) {
    // kept
  } else if (save_temps_mode != 1 && output_name) {
    dump_dir = nullptr;
    // The pointers differ only if the name has a directory part. "out/prog" makes dump_dir "out/",
    // with its slash, and "prog" leaves it null.
    const char* base = path_basename(output_name);
    if (base != output_name)
      dump_dir = strndup_or_exit(output_name, static_cast<size_t>(base - output_name));
  } else {
    dump_dir = nullptr;
  }
  // Any mode that is set becomes 2. This has to follow the test for mode 1 above, which would no
  // longer see the difference.
  if (save_temps_mode)
    save_temps_mode = 2;
  // A dump base with its own directory part takes the place of dump_dir.
  if (dump_dir && dump_base && path_basename(dump_base) != dump_base)
    dump_dir = nullptr;
  if (dump_base_ext && dump_base && dump_base[0] && !is_proper_suffix(dump_base_ext, dump_base))
    dump_base_ext = nullptr;

  // A dump base cannot name the outputs of several inputs (-2), so it turns into a prefix of
  // dump_dir: "foo.c" with the extension ".c" adds "foo-". Linking without an explicit dump
  // directory is handled alike.
  if (dump_base && dump_base[0] &&
      (single_input_index() == -2 || (!stop_before_link && !explicit_dump_dir))) {
    std::string base = dump_base;
    if (dump_base_ext && is_proper_suffix(dump_base_ext, dump_base))
      base.erase(base.size() - std::strlen(dump_base_ext));
    dump_dir = concat3(dump_dir, base.c_str(), "-");
    dump_base = dump_base_ext = nullptr;
    dump_dir_dash_added = true;
  } else if (!stop_before_link && (!explicit_dump_dir || (dump_base && !dump_base[0]))) {
    std::string output_base;
    if (!output_name || is_pseudo_output(output_name)) {
      output_base = "a";
    } else {
      output_base = path_basename(output_name);
      if (dump_base_ext) {
        if (is_proper_suffix(dump_base_ext, output_base.c_str()))
          output_base.erase(output_base.size() - std::strlen(dump_base_ext));
      } else {
        // With no extension given, only ".exe" and the exact name "a.out" are shortened; "prog.1"
        // keeps its dot.
        const size_t dot = output_base.rfind('.');
        if (dot != std::string::npos && dot > 0 &&
            (output_base.compare(dot, std::string::npos, ".exe") == 0 || output_base == "a.out"))
          output_base.erase(dot);
      }
    }
    // A non-empty dump base would have taken the branch above if it got this far, so here it is
    // either null or empty.
    bool aux_from_output = dump_base != nullptr;
    const int single = single_input_index();
    if (!aux_from_output && single >= 0) {
      // The only input is named like the output, plus one suffix.
      const std::string input = path_basename(input_table[static_cast<size_t>(single)].name);
      // For the output "foo", the input "foo.c" qualifies. "foo.x.c" does not, because of its
      // second dot, nor does "foo.", which has nothing after the dot.
      if (input.size() > output_base.size() + 1 &&
          input.compare(0, output_base.size(), output_base) == 0 &&
          input[output_base.size()] == '.' &&
          input.find('.', output_base.size() + 1) == std::string::npos)
        aux_from_output = true;
    }
    if (aux_from_output) {
      aux_base = strdup_or_exit(output_base.c_str());
      aux_base_length = 0;
    } else {
      // Otherwise the output name becomes a prefix: with "-o out/foo bar.c" dump_dir grows from
      // "out/" to "out/foo-".
      dump_dir = concat3(dump_dir, output_base.c_str(), "-");
      dump_dir_dash_added = true;
    }
    if (!explicit_dump_dir || dump_base)
      dump_base_ext = nullptr;
  }

  // True for a non-empty dump base, or for none at all when stopping before the link. With "-c -o
  // out/foo.o" this sets aux_base to "foo" and its length to 3.
  if ((dump_base || stop_before_link) && !(dump_base && !dump_base[0])) {
    std::string base;
    bool have = false;
    if (dump_base) {
      base = dump_base;
      if (dump_base_ext && is_proper_suffix(dump_base_ext, dump_base))
        base.erase(base.size() - std::strlen(dump_base_ext));
      have = true;
    } else if (output_name && !is_pseudo_output(output_name)) {
      base = strip_last_suffix(output_name);
      have = true;
    }
    if (have) {
      aux_base = strdup_or_exit(base.c_str());
      aux_base_length = base.size();
    }
  }
  // Has to come after the last change to dump_dir above.
  dump_dir_length = dump_dir ? std::strlen(dump_dir) : 0;
  if (!dump_base || !dump_base[0])
    dump_base_ext = nullptr;
}

} // namespace

// Gives the index of the one input that counts, -1 if there is none and -2 if there are several.
// It reads wpa_given, which process_command therefore sets before the names are worked out.
int single_input_index() {
  int found = -1;
  for (size_t i = 0; i < input_table.size(); i++) {
    const input_file_entry& input = input_table[i];
    if (is_linker_only(input))
      continue;
    if (wpa_given && input.language && std::strcmp(input.language, "lto") == 0)
      continue;
    if (found != -1)
      return -2;
    found = static_cast<int>(i);
  }
  return found;
}

// Neither name stands for a file whose directory or base name could be used for other outputs. The
// argument must not be null.
bool is_pseudo_output(const char* name) {
  return std::strcmp(name, "-") == 0 || std::strcmp(name, "/dev/null") == 0;
}

void process_command(decoded_option** decoded_pointer, size_t* count_pointer) {
  reset_command_tables();
  // The version the compilers proper must match: the version text up to its first blank.
  compiler_version_text = strndup_or_exit(version_string, std::strcspn(version_string, " "));
  {
    // Kept in a block of its own, because the language hook below may replace the array; pointer
    // and count are read again after it.
    decoded_option* original = *decoded_pointer;
    const size_t original_count = *count_pointer;
    set_up_search_lists(original, original_count, original_count ? original[0].argument : nullptr);
  }

  lang_specific_driver(decoded_pointer, count_pointer, &added_library_count);
  decoded_option* decoded = *decoded_pointer;
  const size_t count = *count_pointer;
  add_relocated_and_environment_prefixes();

  const option_handler_set& handlers = driver_option_handlers();
  // No table size equals -1, so the "-x" warning below stays quiet unless a handler sets the mark.
  language_mark = -1;

  wpa_given = has_option(decoded, count, opt_fwpa) || has_option(decoded, count, opt_fwpa_eq_);
  if (has_option(decoded, count, opt_c) || has_option(decoded, count, opt_S) ||
      has_option(decoded, count, opt_E))
    stop_before_link = true;

  // Options and inputs are taken in their given order, so each input gets the current_language in
  // force at its position. A mask of class_driver marks an input as artificial.
  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = decoded[i];
    if (d.option_index == option_input_file) {
      add_input_file(d.argument, current_language, d.mask == class_driver);
      continue;
    }
    read_cmdline_option(&global_options, &global_options_set, &d, 0, class_driver, &handlers,
                        diagnostics::global_context);
  }

  // Decided after the loop, since an option anywhere on the command line can block it. The four
  // linker words enter the input table with language "*", which keeps them out of the checks on
  // files.
  if (global_options.flag_hardened) {
    if (link_hardening_blocked || static_link_given) {
      warning(0, "linker hardening options not enabled by %<-fhardened%> because other link "
                 "options were specified on the command line");
    } else {
      record_switch("pie", 0, nullptr, true, false);
      for (const char* word : {"-z", "now", "-z", "relro"})
        add_input_file(word, "*", false);
    }
  }

  // Acts on the final level, wherever -gtoggle stood: level 0 becomes 2, and any other level
  // becomes 0.
  if (has_option(decoded, count, opt_gtoggle))
    global_options.debug_level = global_options.debug_level == 0 ? 2 : 0;

  if (output_name) {
    if (std::strcmp(output_name, "-") != 0 && std::strcmp(output_name, "/dev/null") != 0) {
      // Compares before anything runs, so an output cannot overwrite its own source. Linker words
      // are passed over because they are not file names.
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

  // Needs the complete input table, output_name and stop_before_link, so it cannot move ahead of
  // the loop.
  set_dump_and_aux_names();

  if (save_temps_mode && has_option(decoded, count, opt_pipe)) {
    warning(0, "%<-pipe%> ignored because %<-save-temps%> specified");
    use_pipes = false;
  }

  set_compare_debug_from_environment();
  add_standard_prefixes();

  // Equal numbers mean that no input followed the mark. The check stands before the help-dummy
  // input is added, which would change the count.
  if (!input_table.empty() && static_cast<int>(input_table.size()) == language_mark &&
      current_language)
    warning(0, "%<-x %s%> after last input file has no effect", current_language);

  // Mode 3 with its default text is recorded as "fcompare-debug=-gtoggle", as if it had been
  // typed. Both modes then become 1.
  if (compare_debug_mode == 2 || compare_debug_mode == 3) {
    const std::string text = std::string("fcompare-debug=") + compare_debug_options;
    record_switch(text.c_str(), 0, nullptr, false, true);
    compare_debug_mode = 1;
  }

  // Gives a help or version request something to work on, and keeps classify_inputs from stopping
  // with "no input files".
  if (input_table.empty() && (subprocess_help_level || help_requested || version_requested))
    add_input_file("help-dummy", "c", false);

  // The count includes the program name, so "kob -v" makes 2, and a help request together with a
  // version request makes 3 = 1 + 1 + 1.
  const size_t final_count = *count_pointer;
  undefined_spec_variables_allowed =
      (verbose_requested && final_count == 2) ||
      final_count == 1 + (help_requested ? 1 : 0) + (version_requested ? 1 : 0);
}

// Goes through the whole table with error rather than fatal_error, so one run can name several bad
// switches. It relies on the validated marks being settled before the call.
void report_unrecognized_switches(option_suggester& proposer) {
  for (const switch_entry& s : switch_table) {
    if (s.validated)
      continue;
    if (const char* hint = proposer.suggest_option(s.text))
      error("unrecognized command-line option %<-%s%>; did you mean %<-%s%>?", s.text, hint);
    else
      error("unrecognized command-line option %<-%s%>", s.text);
  }
}

// Returns true when errors were already reported, before any vector is sized, and false once the
// inputs are classified. explicit_link_inputs runs parallel to input_table.
bool classify_inputs(std::vector<unsigned char>& explicit_link_inputs) {
  if (static_cast<int>(input_table.size()) == added_library_count)
    fatal_error(0, "no input files");
  if (errors_seen())
    return true;
  output_names.assign(input_table.size() + static_cast<size_t>(language_extra_output_count),
                      nullptr);
  explicit_link_inputs.assign(input_table.size(), 0);
  combine_all_inputs = output_given || wpa_given;
  int counted = 0;
  const compiler_entry* last_counted = nullptr;
  for (size_t i = 0; i < input_table.size(); i++) {
    input_file_entry& input = input_table[i];
    const compiler_entry* compiler =
        find_compiler(input.name, std::strlen(input.name), input.language);
    // One input whose compiler cannot combine is enough to turn combining off for the whole run.
    if (compiler && !compiler->combinable)
      combine_all_inputs = false;
    // An input with an explicit language and another compiler than the last counted one gets its
    // compiler below but does not raise the count.
    if (counted > 0 && compiler != last_counted && input.language && !is_linker_only(input)) {
      // recorded only
    } else if (input.artificial) {
      // recorded only
    } else if (compiler) {
      counted++;
      last_counted = compiler;
    } else {
      // Nothing compiles this input, so it is marked to go to the linker as it stands.
      explicit_link_inputs[i] = 1;
    }
    input.compiler = compiler;
    input.compiled = input.preprocessed = false;
  }
  if (combine_all_inputs)
    return false;
  // Reached with output_given only if a compiler that cannot combine turned combining off above;
  // several compiled files would then share one output name.
  if (stop_before_link && output_given && counted > 1)
    fatal_error(0, "cannot specify %<-o%> with %<-c%>, %<-S%> or %<-E%> with multiple files");
  return false;
}

} // namespace driver

namespace driver {
// Self specs add options after command processing; they go through the same handlers, in the
// same order, as the command line's.
void handle_spec_generated_option(const decoded_option* decoded) {
  // Applies the option to the global values and nothing more: later steps of process_command, such
  // as -gtoggle or the dump names, are not repeated here.
  const option_handler_set& handlers = driver_option_handlers();
  read_cmdline_option(&global_options, &global_options_set, decoded, 0, class_driver, &handlers,
                      diagnostics::global_context);
}
} // namespace driver
