// The driver's option handler: acts on the options that steer the driver itself and keeps
// every option the specs may later test or pass on in the switch table.
#include "driver/option_handler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <sys/stat.h>

#include "diagnostics/diagnostic.h"
#include "driver/command.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/queries.h"
#include "driver/spec_state.h"
#include "kob_version.h"
#include "libutil/check.h"
#include "libutil/containers/vec.h"
#include "libutil/memory.h"
#include "options/decode_errors.h"

namespace driver {

// The handler writes its results to these globals, and later driver steps read them. Nothing is
// cleared between options, so a repeated option overwrites the pointer or number from the earlier
// one, while flags stay set and lists grow. The defaults here are the values
// reset_option_handler_globals puts back before another run in the same process.
int commands_only_count = 0;
bool help_requested = false;
bool version_requested = false;
int subprocess_help_level = 0;
bool preprocess_only_given = false;
bool output_given = false;
// Borrowed from the decoded option's argument, like current_language, truncate_file and
// completion_prefix: the option text must outlive these pointers, and nothing here frees them.
const char* output_name = nullptr;
const char* current_language = nullptr;
// Size of input_table when the last -x naming a language was seen; a later size equal to it means
// that no input followed that -x.
int language_mark = 0;
bool stop_before_link = false;
// 0 when not asked for, 1 for -save-temps=cwd, 2 for plain -save-temps, 3 for -save-temps=obj or
// =object.
int save_temps_mode = 0;
bool save_temps_overrides_dumpdir = false;
const char* truncate_file = nullptr;
const char* completion_prefix = nullptr;
// Set by -pie, -no-pie, -r, -shared and the lazy or norelro forms of -z; no option clears it
// again, so their order on the command line does not matter.
bool link_hardening_blocked = false;
bool static_link_given = false;
bool pass_exit_codes = false;
std::vector<std::string> collected_assembler_options;
std::vector<std::string> collected_preprocessor_options;
// The handler puts only --help, --target-help and --version here. Words from -Wl, and -Xlinker go
// to the input list instead, where their place among the files is kept.
std::vector<std::string> collected_linker_options;
std::vector<std::string> user_specs_list;

const char* const major_version_text = KOB_VERSION_MAJOR_TEXT;
const char* const full_version_text = KOB_VERSION_TEXT;
const char* const target_machine = "powerpc64le-linux-olm";

namespace {

// -B: a directory named without its final "/" gets one; the directory is searched for
// programs, start files and headers before every other directory, in command-line order.
void add_search_directory(const char* arg) {
  // The length test must come first, since for an empty argument length - 1 would wrap around. A
  // text that names no directory stays as it is and works as a plain prefix: with "/opt/x-", the
  // program "as" is also looked for as "/opt/x-as".
  const size_t length = std::strlen(arg);
  std::string directory = arg;
  if (length && arg[length - 1] != '/') {
    // The added "/." makes stat succeed only when the path can be entered as a directory.
    struct stat st;
    if (stat((directory + "/.").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      directory += '/';
  }
  // Priority 0 puts the entry after earlier -B directories but before those with priority 1.
  // Machine suffix requirement 0 also allows the bare directory, without a target and version
  // below it.
  insert_prefix(&program_search_list, directory.c_str(), nullptr, 0, 0, 0);
  insert_prefix(&startfile_search_list, directory.c_str(), nullptr, 0, 0, 0);
  insert_prefix(&include_search_list, directory.c_str(), nullptr, 0, 0, 0);
}

// -fcompare-debug, its negative form and -fcompare-debug=: the mode, the options of the
// second compilation, and the switch the specs see (always in the "=" form). A fixed
// SOURCE_DATE_EPOCH keeps time stamps of the two compilations equal.
void handle_compare_debug(const decoded_option* decoded) {
  const char* text;
  const char* argument;
  // The plain form has no argument of its own, so one is made up: value 1 acts as
  // "-fcompare-debug=-gtoggle", and value 0 as the "=" form with nothing after it.
  if (decoded->option_index == opt_fcompare_debug) {
    KOB_CHECK(decoded->value == 0 || decoded->value == 1);
    text = decoded->value ? "-fcompare-debug=-gtoggle" : "-fcompare-debug=";
    argument = decoded->value ? "-gtoggle" : "";
  } else {
    KOB_CHECK(decoded->canonical_count == 1 && decoded->argument);
    text = decoded->canonical[0];
    argument = decoded->argument;
  }
  // The mode is 1 with options for the second compilation and -1 when explicitly turned off. Both
  // branches set both globals, so that the last of several such options decides and no options are
  // left over from an earlier one.
  if (argument[0]) {
    compare_debug_mode = 1;
    compare_debug_options = argument;
  } else {
    compare_debug_mode = -1;
    compare_debug_options = nullptr;
  }
  // Switches are recorded without their leading "-", hence the + 1.
  record_switch(text + 1, 0, nullptr, false, true);
  const time_t now = time(nullptr);
  // The largest 64-bit value has 20 digits, so 21 bytes hold any result and its terminator.
  char epoch[21];
  // time returns -1 on failure; without the test the cast would turn that into a huge time stamp,
  // so 0 is written instead.
  std::snprintf(epoch, sizeof epoch, "%llu", now < 0 ? 0ULL : static_cast<unsigned long long>(now));
  // The last argument 0 means do not overwrite: a SOURCE_DATE_EPOCH already in the environment
  // wins, and so does the one set by an earlier -fcompare-debug.
  setenv("SOURCE_DATE_EPOCH", epoch, 0);
}

// Keeps the option under its first canonical element, the rest as its arguments.
void keep(const decoded_option* decoded, bool validated, bool known = true) {
  // canonical[0] is read without a further test. For the elements "-A" and "b" the switch is
  // recorded as "A" with the one argument "b".
  KOB_CHECK(decoded->canonical_count >= 1);
  const char* text = decoded->canonical[0];
  if (text[0] == '-')
    text++;
  record_switch(text, decoded->canonical_count - 1, decoded->canonical + 1, validated, known);
}

// Appends each comma-separated item of text to list.
void split_commas(const char* text, std::vector<std::string>& list) {
  // Empty items are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty item.
  // The last item is the one with no comma after it, where substr with npos takes all that is
  // left.
  std::string_view rest(text);
  for (;;) {
    size_t comma = rest.find(',');
    list.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos)
      break;
    rest.remove_prefix(comma + 1);
  }
}

// The offload targets this build supports, comma-separated: none.
constexpr const char* configured_offload_targets = "";

// True for a configured offload target; otherwise says so, with the valid arguments.
bool check_offload_target(std::string_view name) {
  // Whole items are compared, so a name that is only the beginning of a configured target does not
  // match.
  std::string_view rest(configured_offload_targets);
  for (;;) {
    size_t comma = rest.find(',');
    if (rest.substr(0, comma) == name)
      return true;
    if (comma == std::string_view::npos)
      break;
    rest.remove_prefix(comma + 1);
  }
  // The view need not end in a null character, but the message functions take C strings, so a copy
  // is made.
  const std::string text(name);
  error("KOB is not configured to support %qs as %<-foffload=%> argument", text.c_str());
  std::vector<std::string> targets;
  // Splitting an empty text would yield one empty item, which would then show up among the valid
  // arguments.
  if (configured_offload_targets[0])
    split_commas(configured_offload_targets, targets);
  // The candidates point into the strings of targets, which therefore must not change or go away
  // before the hint has been made.
  auto_vec<const char*> candidates;
  for (const std::string& target : targets)
    candidates.push(target.c_str());
  candidates.push("default");
  candidates.push("disable");
  char* list = nullptr;
  if (const char* hint = candidates_list_and_hint(text.c_str(), &list, candidates))
    inform(UNKNOWN_LOCATION, "valid %<-foffload=%> arguments are: %s; did you mean %qs?", list,
           hint);
  else
    inform(UNKNOWN_LOCATION, "valid %<-foffload=%> arguments are: %s", list);
  // The list text is allocated for the caller and is released whether or not there was a hint.
  std::free(list);
  return false;
}

// True if name is a whole item of the colon-separated list: "ab:cd" holds "ab" but not "a". It
// prevents a target named twice from being added twice.
bool list_holds(const char* list, std::string_view name) {
  std::string_view rest(list);
  for (;;) {
    size_t colon = rest.find(':');
    if (rest.substr(0, colon) == name)
      return true;
    if (colon == std::string_view::npos)
      return false;
    rest.remove_prefix(colon + 1);
  }
}

// -foffload=TARGETS[=OPTIONS]: the target list for the offload compilers; options go on as
// -foffload-options=.
void handle_offload_targets(const char* arg) {
  // An argument that begins with "-" is options alone and leaves the target list as it is.
  // Otherwise the names end at the first "="; in "x,y=-O2" they are "x,y".
  if (arg[0] != '-') {
    std::string_view targets(arg);
    targets = targets.substr(0, targets.find('='));
    for (;;) {
      size_t comma = targets.find(',');
      std::string_view name = targets.substr(0, comma);
      // A null list stands for the default, while an empty string stands for no offloading, so the
      // two must be kept apart. "default" drops the names before it but goes on with those after
      // it.
      if (name == "default") {
        std::free(offload_target_list);
        offload_target_list = nullptr;
      } else if (name == "disable" || !check_offload_target(name)) {
        std::free(offload_target_list);
        offload_target_list = strdup_or_exit("");
        break;
      } else if (!offload_target_list) {
        // Names are joined with colons: if x and y are both configured, "x,y" first makes the list
        // "x" and then "x:y".
        offload_target_list = strdup_or_exit(std::string(name).c_str());
      } else if (!list_holds(offload_target_list, name)) {
        // The joined text is built before the old list is freed, because it is copied from it.
        std::string joined = std::string(offload_target_list) + ":" + std::string(name);
        std::free(offload_target_list);
        offload_target_list = strdup_or_exit(joined.c_str());
      }
      if (comma == std::string_view::npos)
        break;
      targets.remove_prefix(comma + 1);
    }
  }
  // The whole argument goes on, names included: "x=-O2" is recorded as "foffload-options=x=-O2".
  // Without a leading "-" or an "=" there are no options to pass on.
  if (arg[0] == '-' || std::strchr(arg, '=')) {
    std::string text = std::string("foffload-options=") + arg;
    record_switch(text.c_str(), 0, nullptr, false, true);
  }
}

// -foffload-options=[TARGETS=]OPTIONS: the named targets must be configured ones.
void check_offload_options(const char* arg) {
  // Options without a target list have no names to check.
  if (arg[0] == '-')
    return;
  const char* equals = std::strchr(arg, '=');
  if (!equals) {
    error("%<=%>options missing after %<-foffload-options=%>target");
    return;
  }
  // Only the part before the first "=" holds names, since the options may contain "=" themselves.
  // Each unknown name gets its own error, and the caller keeps the switch in any case.
  std::string_view targets(arg, static_cast<size_t>(equals - arg));
  for (;;) {
    size_t comma = targets.find(',');
    check_offload_target(targets.substr(0, comma));
    if (comma == std::string_view::npos)
      break;
    targets.remove_prefix(comma + 1);
  }
}

} // namespace

// Acts on one decoded option and returns true for each it accepts. A case that breaks out of the
// switch has its option kept by the common call at the end; a case that returns has either
// consumed the option or recorded it itself. A new case must choose between the two, or the specs
// will miss the switch or see it twice.
bool driver_handle_option(option_values* values, option_values* explicit_set,
                          const decoded_option* decoded, unsigned language_mask, int kind,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context, void (*target_override_hook)()) {
  (void)language_mask;
  (void)handlers;
  (void)target_override_hook;
  // The cases write to driver globals whatever option set is passed, so a call for any other set,
  // kind, location or context is an internal error.
  if (values != &global_options || explicit_set != &global_options_set || kind != 0 ||
      location != 0 || context != diagnostics::global_context)
    internal_error("driver_handle_option");
  const char* arg = decoded->argument;
  switch (decoded->option_index) {
  // Turns on verbose output in the option values as well as in the driver, and returns without
  // keeping a switch.
  case opt_hashhashhash:
    commands_only_count++;
    values->verbose_flag = 1;
    verbose_requested = true;
    return true;
  case opt_v:
    verbose_requested = true;
    break;
  case opt_wrapper:
    wrapper_program = arg;
    return true;
  case opt_time:
    time_requested = true;
    return true;
  case opt_time_eq_:
    // With -time= given twice, the first file is closed before its handle is lost. Append mode
    // keeps what earlier runs wrote; if the file cannot be opened the handle is null, as if none
    // had been asked for.
    if (time_report_file)
      std::fclose(time_report_file);
    time_report_file = std::fopen(arg, "a");
    return true;
  case opt_freport_bug:
    report_bug_requested = true;
    break;
  case opt__help:
    // The request is also queued for the assembler and the linker, so that they print their own
    // help; the switch itself is kept as well.
    help_requested = true;
    collected_assembler_options.emplace_back("--help");
    collected_linker_options.emplace_back("--help");
    break;
  case opt__help_eq_:
    // --help= sets level 2 and --target-help level 1; the later of the two on the command line
    // decides.
    subprocess_help_level = 2;
    break;
  case opt__target_help:
    subprocess_help_level = 1;
    collected_assembler_options.emplace_back("--target-help");
    collected_linker_options.emplace_back("--target-help");
    break;
  case opt__version:
    version_requested = true;
    collected_assembler_options.emplace_back("--version");
    collected_linker_options.emplace_back("--version");
    break;
  case opt__completion_eq_:
    completion_prefix = arg;
    keep(decoded, true);
    return true;
  // This case and the three after it have no break: the functions they call must end the process,
  // or control would run on into the next case.
  case opt_dumpversion:
    dump_version_and_exit();
  case opt_dumpfullversion:
    dump_full_version_and_exit();
  case opt_dumpmachine:
    dump_machine_and_exit();
  case opt_dumpspecs:
    dump_specs_and_exit();
  case opt_print_multi_lib:
    print_multi_lib_requested = true;
    return true;
  case opt_print_multi_directory:
    print_multi_directory_requested = true;
    return true;
  case opt_print_multiarch:
    print_multiarch_requested = true;
    return true;
  case opt_print_multi_os_directory:
    print_multi_os_directory_requested = true;
    return true;
  case opt_pass_exit_codes:
    pass_exit_codes = true;
    return true;
  case opt_fcompare_debug:
  case opt_fcompare_debug_eq_:
    handle_compare_debug(decoded);
    return true;
  // The query step answers these; they are not passed on.
  case opt_print_search_dirs:
    print_search_dirs_requested = true;
    return true;
  case opt_print_autofdo_olmcov_version:
    print_autofdo_version_requested = true;
    return true;
  case opt_print_file_name_eq_:
    print_file_name = arg;
    return true;
  // Shares print_file_name with -print-file-name=, so the last of the two options decides which
  // file is looked up.
  case opt_print_libkob_file_name:
    print_file_name = "libkob.a";
    return true;
  case opt_print_prog_name_eq_:
    print_prog_name = arg;
    return true;
  case opt_print_sysroot:
    print_sysroot_requested = true;
    return true;
  case opt_print_sysroot_headers_suffix:
    print_sysroot_headers_suffix_requested = true;
    return true;
  // The -fuse-ld= choices share one suffix, so the last one wins, but each is also kept as a
  // switch.
  case opt_fuse_ld_eq_bfd:
    linker_suffix = ".bfd";
    break;
  case opt_fuse_ld_eq_gold:
    linker_suffix = ".gold";
    break;
  case opt_fuse_ld_eq_mold:
    linker_suffix = ".mold";
    break;
  case opt_fuse_ld_eq_wild:
    linker_suffix = ".wild";
    break;
  // Accepted without any action here and not recorded, so no spec sees them.
  case opt__no_sysroot_suffix:
  case opt_no_canonical_prefixes:
    return true;
  case opt_gcodeview:
    // CodeView debug information goes with a program database the linker writes.
    add_input_file("--pdb=", "*", false);
    break;
  case opt_foffload_eq_:
    // The handler records any options part itself under -foffload-options=, so the original switch
    // is not kept.
    handle_offload_targets(arg);
    return true;
  case opt_foffload_options_eq_:
    check_offload_options(arg);
    break;
  case opt_Wa_comma_:
    split_commas(arg, collected_assembler_options);
    return true;
  case opt_Wp_comma_:
    split_commas(arg, collected_preprocessor_options);
    return true;
  case opt_Wl_comma_: {
    // Each item becomes an entry of the input list, so linker words keep their place among files
    // and libraries. They are duplicated because the local strings end with this block.
    std::vector<std::string> items;
    split_commas(arg, items);
    for (const std::string& item : items)
      add_input_file(strdup_or_exit(item.c_str()), "*", false);
    if (!std::strcmp(arg, "-z,lazy") || !std::strcmp(arg, "-z,norelro"))
      link_hardening_blocked = true;
    return true;
  }
  case opt_z:
    if (!std::strcmp(arg, "lazy") || !std::strcmp(arg, "norelro"))
      link_hardening_blocked = true;
    break;
  case opt_Xlinker:
    // Passed as one word: unlike -Wl, a comma in it does not split it.
    add_input_file(arg, "*", false);
    return true;
  case opt_Xpreprocessor:
    collected_preprocessor_options.emplace_back(arg);
    return true;
  case opt_Xassembler:
    collected_assembler_options.emplace_back(arg);
    return true;
  case opt_l: {
    // Libraries join the input list because a linker resolves symbols in the order of its
    // arguments. The argument "m" becomes the word "-lm".
    std::string word = std::string("-l") + arg;
    add_input_file(strdup_or_exit(word.c_str()), "*", false);
    return true;
  }
  case opt_L:
  case opt_F: {
    // Recorded as one joined word without the "-", such as "L/dir", and with no separate argument.
    std::string word = std::string(decoded->option_index == opt_L ? "L" : "F") + arg;
    record_switch(strdup_or_exit(word.c_str()), 0, nullptr, false, true);
    return true;
  }
  case opt_save_temps:
    // Plain -save-temps only fills in a missing mode, so an earlier -save-temps=cwd or =obj stays
    // in force.
    if (save_temps_mode == 0)
      save_temps_mode = 2;
    keep(decoded, true);
    return true;
  case opt_save_temps_eq_:
    if (!std::strcmp(arg, "cwd"))
      save_temps_mode = 1;
    else if (!std::strcmp(arg, "obj") || !std::strcmp(arg, "object"))
      save_temps_mode = 3;
    else
      fatal_error(0, "%qs is an unknown %<-save-temps%> option", decoded->original_text);
    // Of -save-temps= and -dumpdir the later one wins: this sets the flag and -dumpdir clears it.
    // Plain -save-temps leaves it alone.
    save_temps_overrides_dumpdir = true;
    break;
  case opt_dumpdir:
    // The previous value is freed, so dump_dir must be null or a malloc block, never a literal.
    // The same holds for dump_base and dump_base_ext.
    std::free(const_cast<char*>(dump_dir));
    dump_dir = strdup_or_exit(arg);
    save_temps_overrides_dumpdir = false;
    break;
  case opt_dumpbase:
    std::free(const_cast<char*>(dump_base));
    dump_base = strdup_or_exit(arg);
    break;
  case opt_dumpbase_ext:
    std::free(const_cast<char*>(dump_base_ext));
    dump_base_ext = strdup_or_exit(arg);
    break;
  case opt_B:
    add_search_directory(arg);
    keep(decoded, true);
    return true;
  case opt_pipe:
    use_pipes = true;
    keep(decoded, true);
    return true;
  case opt_shared_libkob:
  case opt_static_libkob:
  case opt_static_libcxxrun:
  case opt_static_libolma68:
  case opt_static_libolmfortran:
  case opt_static_libolmm2:
  case opt_static_libdazad:
  case opt_static_libwidereal:
    keep(decoded, true);
    return true;
  case opt__sysroot_eq_:
    sysroot = arg;
    sysroot_changed = true;
    keep(decoded, true);
    return true;
  case opt_specs_eq_:
    user_specs_list.emplace_back(arg);
    keep(decoded, true);
    return true;
  case opt_truncate:
    truncate_file = arg;
    return true;
  case opt_E:
    preprocess_only_given = true;
    break;
  case opt_x:
    // "none" ends the effect of an earlier -x but leaves the mark where that one set it.
    if (!std::strcmp(arg, "none")) {
      current_language = nullptr;
    } else {
      current_language = arg;
      language_mark = static_cast<int>(input_table.size());
    }
    return true;
  case opt_o:
    output_given = true;
    output_name = arg;
    {
      // The last -o gives output_name, but every -o is recorded, under the name "o" with the file
      // as a separate argument.
      const char* args[] = {arg};
      record_switch("o", 1, args, false, true);
    }
    return true;
  case opt_pie:
    // -pie differs from the next group only in being kept as already validated.
    link_hardening_blocked = true;
    keep(decoded, true);
    return true;
  case opt_no_pie:
  case opt_r:
  case opt_shared:
    link_hardening_blocked = true;
    break;
  case opt_static:
    static_link_given = true;
    break;
  default:
    break;
  }
  // Reached by each case that breaks and by options with no case of their own; these are recorded
  // as not yet validated.
  keep(decoded, false);
  return true;
}

// Decides by the text as typed. An unknown "-Wno-foo" is recorded as known, so it is not reported
// as an unknown switch; but if the decoder marked the negative form itself as an error, it counts
// as unknown like any other option.
bool driver_unknown_option(const decoded_option* decoded) {
  const bool negative_warning = std::strncmp(decoded->original_text, "-Wno-", 5) == 0 &&
                                !(decoded->error_bits & error_negative);
  // Kept either way: an unknown switch is reported at the end of start-up, unless a spec
  // names it; an unknown -Wno- option may belong to a compiler proper.
  keep(decoded, false, negative_warning);
  return false;
}

// An option of another language is not an error for the driver, which keeps it for the specs,
// unless the option table says that the driver must reject it.
void driver_wrong_language_option(const decoded_option* decoded, unsigned language_mask) {
  (void)language_mask;
  if (option_table[decoded->option_index].properties & prop_reject_driver)
    error("unrecognized command-line option %qs", decoded->original_text);
  else
    keep(decoded, false);
}

// Also resets some driver globals declared in other headers that the handler sets. The name
// pointers are simply dropped, since their text is borrowed.
void reset_option_handler_globals() {
  commands_only_count = 0;
  help_requested = version_requested = false;
  subprocess_help_level = 0;
  preprocess_only_given = output_given = false;
  output_name = current_language = nullptr;
  language_mark = 0;
  stop_before_link = false;
  save_temps_mode = 0;
  save_temps_overrides_dumpdir = false;
  truncate_file = completion_prefix = nullptr;
  link_hardening_blocked = static_link_given = pass_exit_codes = false;
  verbose_requested = use_pipes = time_requested = report_bug_requested = false;
  wrapper_program = nullptr;
  // Closing a null stream is undefined, hence the test; the pointer is cleared afterwards so that
  // a second reset does not close the file again.
  if (time_report_file)
    std::fclose(time_report_file);
  time_report_file = nullptr;
  collected_assembler_options.clear();
  collected_preprocessor_options.clear();
  collected_linker_options.clear();
  user_specs_list.clear();
}

} // namespace driver
