// The phases of a driver run, in the order every run follows them.
#include "driver/driver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/sarif/sarif.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/compiler_table.h"
#include "driver/crash_report.h"
#include "driver/diagnostic_outputs.h"
#include "driver/environment.h"
#include "driver/link.h"
#include "driver/multilib.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/queries.h"
#include "driver/spec_interp.h"
#include "driver/spec_setup.h"
#include "driver/spec_state.h"
#include "driver/temp_queue.h"
#include "driver/urlifier.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"
#include "libutil/argv.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "libutil/temp_file.h"
#include "options/common_handler.h"
#include "options/target_rs6000.h"

namespace driver {

const char* program_name = "";
int worst_exit_status = 1;
int pipe_signal_count = 0;

namespace {

// The soft stack limit the driver runs with (and its children inherit).
constexpr size_t wanted_stack_limit = 64 * 1024 * 1024;

// Without a temporary file the run cannot go on; it ends like every other fatal error (the
// queued files are removed, status 1) and says where and why.
[[noreturn]] void report_temp_file_failure(const char* directory, int error_number) {
  std::string shown = directory;
  if (shown.size() > 1 && shown.back() == '/')
    shown.pop_back();
  errno = error_number;
  fatal_error(0, "cannot create temporary file in %qs: %m", shown.c_str());
}

} // namespace

compiler_driver::compiler_driver() = default;

compiler_driver::~compiler_driver() {
  std::free(decoded_options_);
}

void compiler_driver::set_program_name(const char* argv0) {
  const char* slash = std::strrchr(argv0, '/');
  program_name = slash ? slash + 1 : argv0;
  driver_program_name = program_name;
  set_oom_program_name(program_name);
}

void compiler_driver::decode_driver_arguments(int argc, char** argv) {
  option_obstack_init();
  init_options_struct(&global_options, &global_options_set);
  set_global_values_record(&global_options);
  decode_command_line(static_cast<size_t>(argc), const_cast<const char**>(argv), class_driver,
                      &decoded_options_, &decoded_option_count_);
  accept_empty_completion_prefix(decoded_options_, decoded_option_count_);
}

void compiler_driver::initialize_driver_globals() {
  // One thread uses the standard streams: their locking is left to us.
  disable_std_stream_locking();
  init_locale_and_quotes();
  diagnostics::context& ctx = *diagnostics::global_context;
  ctx.initialize(static_cast<int>(option_count));
  ctx.set_color_mode(2);
  ctx.set_url_format_mode(2);
  // Quoted option and pragma names in the driver's messages link to their manual pages.
  ctx.push_owned_urlifier(make_kob_urlifier(0));
  configuration_printer = print_configuration;
  // -fdiagnostics-format= and the output specs may ask for SARIF sinks.
  diagnostics::register_sarif_output();

  if (std::atexit(remove_queued_files_at_exit) != 0)
    fatal_error(0, "atexit failed");
  set_temp_file_failure_handler(report_temp_file_failure);

  // A signal the parent ignores (a background job's interrupt) stays ignored.
  for (int signum : fatal_signals)
    if (std::signal(signum, SIG_IGN) != SIG_IGN)
      std::signal(signum, on_fatal_signal);
  std::signal(SIGCHLD, SIG_DFL);
  raise_stack_limit(wanted_stack_limit);
}

void compiler_driver::finish_driver_run() {
  if (errors_seen())
    remove_queued_files(failure_remove_queue);
  remove_queued_files(always_remove_queue);
  empty_queue(always_remove_queue);
  if (truncate_file && !errors_seen()) {
    if (FILE* f = std::fopen(truncate_file, "w"))
      std::fclose(f);
  }
  if (help_requested) {
    std::printf("\nFor bug reporting instructions, please see:\n<%s>\n", bug_report_url);
    flush_standard_output();
  }
}

int driver_exit_status() {
  if (pipe_signal_count)
    return 2;
  if (errors_seen())
    return pass_exit_codes ? worst_exit_status : 1;
  return 0;
}

namespace {
// The error number of the first failed flush of standard output (the stream's error flag
// outlives it, errno does not).
int standard_output_error = 0;
} // namespace

void flush_standard_output() {
  errno = 0;
  if (std::fflush(stdout) != 0 && !standard_output_error)
    standard_output_error = errno;
}

void check_standard_output() {
  flush_standard_output();
  bool failed = standard_output_error != 0 || std::ferror(stdout);
  int error_number = standard_output_error;
  // Closing a duplicate shows the errors a file system reports only when the file is closed,
  // while standard output itself stays open for whatever the exit path still writes.
  const int duplicate = dup(fileno(stdout));
  if (duplicate >= 0 && close(duplicate) != 0) {
    failed = true;
    error_number = errno;
  }
  if (!failed)
    return;
  std::clearerr(stdout);
  standard_output_error = 0;
  errno = error_number;
  if (error_number)
    error("cannot write to standard output: %m");
  else
    error("cannot write to standard output");
}

void exit_after_query() {
  check_standard_output();
  std::exit(driver_exit_status());
}

int compiler_driver::run(int argc, char** argv) {
  set_program_name(argv[0]);
  char** original = argv;
  expand_response_files(&argc, &argv);
  if (argv != original)
    response_files_enabled = true;
  decode_driver_arguments(argc, argv);
  initialize_driver_globals();
  arm_diagnostic_outputs(decoded_options_, decoded_option_count_);

  assemble_multilib_strings();
  prepare_specs(&decoded_options_, &decoded_option_count_);

  if (!collected_assembler_options.empty())
    export_assembler_options();
  export_driver_path(argv[0]);
  if (!stop_before_link)
    export_lto_wrapper();
  export_offload_targets();

  report_unrecognized_switches(proposer_);

  // A run that ends early still reports what went wrong before: the answer stands, the exit
  // status follows the errors.
  if (completion_prefix) {
    proposer_.print_completions(completion_prefix);
    check_standard_output();
    return driver_exit_status();
  }
  if (answer_queries() == 0) {
    check_standard_output();
    return driver_exit_status();
  }
  if (!classify_inputs(explicit_link_inputs_)) {
    do_spec_on_infiles(explicit_link_inputs_);
    maybe_run_linker(argv[0], explicit_link_inputs_);
    finish_driver_run();
  }
  check_standard_output();
  return driver_exit_status();
}

void reset_driver_state() {
  env_manager::restore();
  reset_diagnostic_outputs();
  diagnostics::global_context->finish();
  diagnostics::global_context->initialize(static_cast<int>(option_count));

  reset_option_handler_globals();
  reset_query_state();
  reset_command_tables();
  reset_spec_interp_state();
  argument_buffer.clear();
  output_names.clear();
  current_input = current_input_state{};

  dump_dir = dump_base = dump_base_ext = aux_base = nullptr;
  dump_dir_length = aux_base_length = 0;
  dump_dir_dash_added = false;
  worst_exit_status = 1;
  pipe_signal_count = 0;
  commands_run_count = 0;
  diagnostics_format_children_count = 0;

  init_compiler_table();
  clear_prefix_list(&program_search_list);
  clear_prefix_list(&startfile_search_list);
  clear_prefix_list(&include_search_list);
  multilib_dir = multilib_os_dir = multiarch_dir = nullptr;
  reset_multilib_match_cache();
  restore_spec_defaults();
  md_exec_prefix_spec = md_startfile_prefix_spec = md_startfile_prefix_1_spec = "";

  compare_debug_mode = 0;
  compare_debug_options = nullptr;
  compare_dump_names[0] = compare_dump_names[1] = nullptr;
}

} // namespace driver
