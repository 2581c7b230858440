// The driver's answers to the options that ask instead of compile: -dump*, -print-*,
// --help, --version and the -v configuration block. Every answer goes to standard output
// (the -v block to standard error) so that build systems can capture it.
#include "driver/queries.h"

#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/driver.h"
#include "driver/multilib.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_interp.h"
#include "driver/spec_setup.h"
#include "driver/spec_state.h"
#include "kob_version.h"
#include "libutil/strings.h"

#ifndef KOB_CONFIGURE_COMMAND
// Fallback for builds that do not define the macro. The text ends up after "Configured with:" in
// the -v block.
#define KOB_CONFIGURE_COMMAND "cmake"
#endif

namespace driver {

const char* const version_string = KOB_VERSION_TEXT;
// The trailing blank belongs to the tag. print_version and print_configuration put the next word
// straight after it, so dropping the blank would run the two together.
const char* const package_tag = "(" KOB_RELEASE_LABEL ") ";
const char* const configuration_command_line = KOB_CONFIGURE_COMMAND;
const char* const thread_model = "posix";
const char* const bug_report_url = KOB_BUG_REPORT_URL;
// Ends in a slash because print_search_dirs appends target_version_suffix with no separator of its
// own.
const char* const standard_exec_prefix = "/usr/lib/kob/";

const char* compiler_version_text = nullptr;
const char* linker_suffix = nullptr;

bool print_search_dirs_requested = false;
bool print_autofdo_version_requested = false;
const char* print_file_name = nullptr;
const char* print_prog_name = nullptr;
bool print_sysroot_requested = false;
bool print_sysroot_headers_suffix_requested = false;

namespace {

// The left column is 27 wide; continuation lines start under the help text.
const char* const usage_lines[] = {
    "Options:\n",
    "  -pass-exit-codes         Exit with highest error code from a phase.\n",
    "  --help                   Display this information.\n",
    "  --target-help            Display target specific command line options (including "
    "assembler and linker options).\n",
    "  --help={common|optimizers|params|target|warnings|[^]{joined|separate|undocumented}}"
    "[,...].\n",
    "                           Display specific types of command line options.\n",
    nullptr, // the line recommending '-v --help', printed only without -v
    "  --version                Display compiler version information.\n",
    "  -dumpspecs               Display all of the built in spec strings.\n",
    "  -dumpversion             Display the version of the compiler.\n",
    "  -dumpmachine             Display the compiler's target processor.\n",
    "  -foffload=<targets>      Specify offloading targets.\n",
    "  -print-search-dirs       Display the directories in the compiler's search path.\n",
    "  -print-libkob-file-name  Display the name of the compiler's companion library.\n",
    "  -print-file-name=<lib>   Display the full path to library <lib>.\n",
    "  -print-prog-name=<prog>  Display the full path to compiler component <prog>.\n",
    "  -print-multiarch         Display the target's normalized OLM triplet, used as\n"
    "                           a component in the library path.\n",
    "  -print-multi-directory   Display the root directory for versions of libkob.\n",
    "  -print-multi-lib         Display the mapping between command line options and\n"
    "                           multiple library search directories.\n",
    "  -print-multi-os-directory Display the relative path to OS libraries.\n",
    "  -print-sysroot           Display the target libraries directory.\n",
    "  -print-sysroot-headers-suffix Display the sysroot suffix used to find headers.\n",
    "  -Wa,<options>            Pass comma-separated <options> on to the assembler.\n",
    "  -Wp,<options>            Pass comma-separated <options> on to the preprocessor.\n",
    "  -Wl,<options>            Pass comma-separated <options> on to the linker.\n",
    "  -Xassembler <arg>        Pass <arg> on to the assembler.\n",
    "  -Xpreprocessor <arg>     Pass <arg> on to the preprocessor.\n",
    "  -Xlinker <arg>           Pass <arg> on to the linker.\n",
    "  -save-temps              Do not delete intermediate files.\n",
    "  -save-temps=<arg>        Do not delete intermediate files.\n",
    "  -no-canonical-prefixes   Do not canonicalize paths when building relative\n"
    "                           prefixes to other kob components.\n",
    "  -pipe                    Use pipes rather than intermediate files.\n",
    "  -time                    Time the execution of each subprocess.\n",
    "  -specs=<file>            Override built-in specs with the contents of <file>.\n",
    "  -std=<standard>          Assume that the input sources are for <standard>.\n",
    "  --sysroot=<directory>    Use <directory> as the root directory for headers\n"
    "                           and libraries.\n",
    "  -B <directory>           Add <directory> to the compiler's search paths.\n",
    "  -v                       Display the programs invoked by the compiler.\n",
    "  -###                     Like -v but options quoted and commands not executed.\n",
    "  -E                       Preprocess only; do not compile, assemble or link.\n",
    "  -S                       Compile only; do not assemble or link.\n",
    "  -c                       Compile and assemble, but do not link.\n",
    "  -o <file>                Place the output into <file>.\n",
    "  -pie                     Create a dynamically linked position independent\n"
    "                           executable.\n",
    "  -shared                  Create a shared library.\n",
    "  -x <language>            Specify the language of the following input files.\n"
    "                           Permissible languages include: c c++ assembler none\n"
    "                           'none' means revert to the default behavior of\n"
    "                           guessing the language based on the file's extension.\n",
};

// Kept out of usage_lines because it depends on -v: the null entry there marks its place, and
// print_usage fills it in.
const char* const recommend_verbose_help_line =
    "  (Use '-v --help' to display command line options of sub-processes).\n";

// Shared tail of the immediate version and machine queries. Control does not come back from
// exit_after_query, which is what lets the callers be declared noreturn as well.
[[noreturn]] void print_line_and_exit(const char* text) {
  std::printf("%s\n", text);
  exit_after_query();
}

void print_bug_report_lines() {
  std::fputs(gettext("\nFor bug reporting instructions, please see:\n"), stdout);
  std::printf("<%s>.\n", bug_report_url);
}

// The printed text of a lookup: the path found, or the name itself when nothing was.
void print_found_or_name(char* found, const char* name) {
  // Takes ownership of the path found; name stays with the caller. A failed lookup is no error:
  // asking for "no-such-file-anywhere.a" prints that same text, and the free of a null pointer
  // does nothing.
  std::printf("%s\n", found ? found : name);
  std::free(found);
}

void print_search_dirs() {
  // A relocated installation is printed as it stands, without the version suffix. The standard
  // prefix gets the target and version part appended.
  if (relocated_prefix)
    std::printf(gettext("install: %s%s\n"), relocated_prefix, "");
  else
    std::printf(gettext("install: %s%s\n"), standard_exec_prefix, target_version_suffix);
  std::printf(gettext("programs: %s\n"),
              build_search_dir_list(&program_search_list, "", false, false));
  std::printf(gettext("libraries: %s\n"),
              build_search_dir_list(&startfile_search_list, "", false, true));
}

void print_sysroot() {
  // Without a sysroot nothing is printed, not even an empty line, yet the query still counts as
  // answered and the run ends with status 0.
  if (!sysroot)
    return;
  // The two parts are joined without a separator, so the suffix brings its own slash: "/root" and
  // "/m32" print as "/root/m32".
  if (sysroot_suffix)
    std::printf("%s%s\n", sysroot, sysroot_suffix);
  else
    std::printf("%s\n", sysroot);
}

void print_sysroot_headers_suffix() {
  // The spec tells whether the suffix feature exists at all; the suffix itself may still be null
  // for the current options. A missing or empty spec is fatal, while a null suffix prints an empty
  // line.
  const char* spec = lookup_spec("sysroot_hdrs_suffix_spec");
  if (!spec || !*spec)
    fatal_error(0, "not configured with sysroot headers suffix");
  std::printf("%s\n", sysroot_headers_suffix ? sysroot_headers_suffix : "");
}

// Runs one query; true when it was asked (and answered).
bool answer_first_print_query() {
  // The chain fixes the priority, not the order on the command line: with several queries asked,
  // the first branch that matches answers and the rest are ignored. A new query has to be placed
  // with that in mind, and query_order_test checks the sequence.
  if (print_search_dirs_requested) {
    print_search_dirs();
  } else if (print_autofdo_version_requested) {
    std::printf("%d\n", 3);
  } else if (print_file_name) {
    // Asked is tested by pointer, so an empty name would still count as a query.
    print_found_or_name(locate_startfile(print_file_name), print_file_name);
  } else if (print_prog_name) {
    // With linker_suffix ".bfd" a request for "ld" becomes "ld.bfd". The global itself is
    // replaced, so the lookup and the fallback text below both use the suffixed name. Other
    // program names are left alone.
    if (linker_suffix && !std::strcmp(print_prog_name, "ld")) {
      // The -fuse-ld= linker is the one the link step would run.
      print_prog_name = concat_strings("ld", linker_suffix, nullptr);
    }
    print_found_or_name(locate_program(print_prog_name), print_prog_name);
  } else if (print_multi_lib_requested || print_multi_directory_requested ||
             print_multiarch_requested) {
    // The multilib selection answers its own queries in this same order.
    answer_multilib_queries();
  } else if (print_sysroot_requested) {
    // Stands between the two multilib branches so that -print-sysroot loses to -print-multi-lib,
    // -print-multi-directory and -print-multiarch but wins over -print-multi-os-directory. Merging
    // those branches would change which answer is printed.
    print_sysroot();
  } else if (print_multi_os_directory_requested) {
    answer_multilib_queries();
  } else if (print_sysroot_headers_suffix_requested) {
    print_sysroot_headers_suffix();
  } else {
    return false;
  }
  return true;
}

// Entries with a null name are not counted, and neither are the libraries the driver added itself.
// With two named entries and added_library_count at 2, the user named no file and the result is
// true.
bool no_input_files() {
  size_t count = 0;
  for (const input_file_entry& input : input_table)
    if (input.name)
      count++;
  return static_cast<int>(count) == added_library_count;
}

} // namespace

// Prints the major version text alone; the complete number is the answer of
// dump_full_version_and_exit.
void dump_version_and_exit() {
  print_line_and_exit(major_version_text);
}

void dump_full_version_and_exit() {
  print_line_and_exit(full_version_text);
}

void dump_machine_and_exit() {
  print_line_and_exit(target_machine);
}

void print_spec_list(FILE* stream) {
  // A row with a variable is read through the pointer at print time, so a spec that was overridden
  // shows its current text; other rows print their own_text. A null text prints as an empty body,
  // which keeps the row and its name in the output.
  for (const builtin_spec* row = spec_list; row; row = row->next) {
    const char* text = row->variable ? *row->variable : row->own_text;
    std::fprintf(stream, "*%s:\n%s\n\n", row->name, text ? text : "");
  }
  // The link command is held outside the list, so it needs a row of its own, written in the same
  // format.
  if (link_command_spec)
    std::fprintf(stream, "*link_command:\n%s\n\n", link_command_spec);
}

void dump_specs_and_exit() {
  // This query runs as soon as its option is handled, before the usual spec setup, so the list has
  // to be filled here before it can be printed.
  init_builtin_specs();
  print_spec_list(stdout);
  exit_after_query();
}

void print_usage(FILE* stream, bool verbose) {
  std::fprintf(stream, gettext("Usage: %s [options] file...\n"), program_name);
  // Each entry is looked up for translation on its own, so an entry is one message: changing its
  // text, or splitting it, changes the key its translation is found by.
  for (const char* line : usage_lines) {
    // The null is a placeholder in the middle of the table, not its end. The loop runs over the
    // whole array and must go on after it, or the options from --version onward would be lost.
    if (!line) {
      if (!verbose)
        std::fputs(gettext(recommend_verbose_help_line), stream);
      continue;
    }
    std::fputs(gettext(line), stream);
  }
  std::fprintf(stream,
               gettext("\nOptions starting with -g, -f, -m, -O, -W, or --param are automatically\n"
                       " passed on to the various sub-processes invoked by %s.  In order to pass\n"
                       " other options on to these processes the -W<letter> options must be "
                       "used.\n"),
               program_name);
}

void print_version(FILE* stream) {
  std::fprintf(stream, gettext("%s %s%s\n"), program_name, package_tag, version_string);
  std::fprintf(stream, "Copyright %s %s The KOB Developers.\n", gettext("(C)"), KOB_RELEASE_YEAR);
  std::fputs(gettext("This is free software; see the source for copying conditions.  There is NO\n"
                     "warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR "
                     "PURPOSE.\n\n"),
             stream);
}

void print_configuration(FILE* stream) {
  print_notice(stream, "Target: %s\n", target_machine);
  print_notice(stream, "Configured with: %s\n", configuration_command_line);
  print_notice(stream, "Thread model: %s\n", thread_model);
  // These three calls build one line, "Supported LTO compression algorithms: zlib zstd"; only the
  // last one ends it.
  print_notice(stream, "Supported LTO compression algorithms: zlib");
  print_notice(stream, " zstd");
  print_notice(stream, "\n");
  const char* compiler = compiler_version_text ? compiler_version_text : version_string;
  const size_t n = std::strcspn(version_string, " ");
  if (std::strlen(compiler) == n && !std::strncmp(compiler, version_string, n))
    print_notice(stream, "kob version %s %s\n", version_string, package_tag);
  else
    print_notice(stream, "kob driver version %s %sexecuting kob version %s\n", version_string,
                 package_tag, compiler);
}

// The print queries end the run whatever else was asked. Without -v, --help wins over --version;
// with -v both texts are printed in turn, then the configuration block, and the input files decide
// the result.
int answer_queries() {
  if (answer_first_print_query()) {
    flush_standard_output();
    return 0;
  }
  if (help_requested) {
    print_usage(stdout, verbose_requested);
    if (!verbose_requested) {
      print_bug_report_lines();
      flush_standard_output();
      return 0;
    }
    // With -v more output follows, so an empty line separates the parts. The flush puts the usage
    // text out before the configuration block goes to standard error, which keeps the order when
    // both streams share one destination.
    std::fputc('\n', stdout);
    flush_standard_output();
  }
  if (version_requested) {
    print_version(stdout);
    if (!verbose_requested) {
      flush_standard_output();
      return 0;
    }
    std::fputc('\n', stdout);
    flush_standard_output();
  }
  // A plain -v with nothing to compile is complete after the block and gives 0. With an input file
  // the block is only a preface, and 1 sends the driver on to compile.
  if (verbose_requested) {
    print_configuration(stderr);
    return no_input_files() ? 0 : 1;
  }
  return 1;
}

void accept_empty_completion_prefix(decoded_option* decoded, size_t count) {
  for (size_t i = 0; i < count; i++) {
    decoded_option& d = decoded[i];
    // The error value is compared whole, so a record carrying further error bits is left as it is.
    // The argument becomes an empty string rather than null, giving later readers a valid prefix
    // that matches from its start.
    if (d.option_index == opt__completion_eq_ && d.error_bits == error_missing_argument) {
      d.error_bits = 0;
      d.argument = "";
    }
  }
}

// Covers the variables defined here. The -print-multi-* flags and the sysroot belong to other
// modules and keep their values, which is why the test fixture clears those itself.
void reset_query_state() {
  compiler_version_text = nullptr;
  linker_suffix = nullptr;
  print_search_dirs_requested = print_autofdo_version_requested = false;
  print_file_name = print_prog_name = nullptr;
  print_sysroot_requested = print_sysroot_headers_suffix_requested = false;
}

} // namespace driver
