// exec-tool: runs one command line through the driver's execution layer, the way the spec
// interpreter does, for the lit tests in tests/driver/exec-*.test. Settings come first, then
// "--" and the words of a command line ("|" separates the commands of a pipeline); each
// further "--" starts another command line, run by another call in the same process:
//
//   -v  -###  --help  -time  -time=FILE  -wrapper W  -freport-bug  -pass-exit-codes
//   -B DIR                (an exec prefix that the program search walks)
//   -input=NAME           (the input being compiled, which crash reproduction needs)
//   -queue=NAME           (record NAME in the always-remove queue)
//   -queue-failure=NAME   (record NAME in the remove-on-failure queue)
//
// The exit status follows the driver's rule: 2 after a broken pipe, else the worst child
// status under -pass-exit-codes or 1 when a child failed, else 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "driver/driver.h"
#include "driver/execute.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_state.h"
#include "driver/temp_queue.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"
#include "libutil/memory.h"

namespace {

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "exec-tool: %s\n", why);
  std::exit(64);
}

} // namespace

int main(int argc, char** argv) {
  using namespace driver;
  program_name = "exec-tool";
  driver_program_name = program_name;
  set_oom_program_name(program_name);
  init_locale_and_quotes();
  diagnostics::global_context->initialize(1);

  if (std::atexit(remove_queued_files_at_exit) != 0)
    fatal_error(0, "atexit failed");
  for (int signum : {SIGINT, SIGHUP, SIGTERM, SIGPIPE})
    if (std::signal(signum, SIG_IGN) != SIG_IGN)
      std::signal(signum, on_fatal_signal);
  std::signal(SIGCHLD, SIG_DFL);

  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i++) {
    const char* arg = argv[i];
    if (!std::strcmp(arg, "-v")) {
      verbose_requested = true;
    } else if (!std::strcmp(arg, "-###")) {
      commands_only_count++;
      verbose_requested = true;
    } else if (!std::strcmp(arg, "--help")) {
      help_requested = true;
    } else if (!std::strcmp(arg, "-time")) {
      time_requested = true;
    } else if (!std::strncmp(arg, "-time=", 6)) {
      time_report_file = std::fopen(arg + 6, "a");
    } else if (!std::strcmp(arg, "-wrapper") && i + 1 < argc) {
      wrapper_program = argv[++i];
    } else if (!std::strcmp(arg, "-freport-bug")) {
      report_bug_requested = true;
    } else if (!std::strcmp(arg, "-pass-exit-codes")) {
      pass_exit_codes = true;
    } else if (!std::strcmp(arg, "-B") && i + 1 < argc) {
      insert_prefix(&program_search_list, argv[++i], "BINPATH", 0, 0, 0);
    } else if (!std::strncmp(arg, "-input=", 7)) {
      current_input.name = arg + 7;
    } else if (!std::strncmp(arg, "-queue=", 7)) {
      queue_file_for_removal(arg + 7, true, false);
    } else if (!std::strncmp(arg, "-queue-failure=", 15)) {
      queue_file_for_removal(arg + 15, false, true);
    } else {
      usage("unknown setting");
    }
  }
  if (i + 1 >= argc)
    usage("no command after --");
  // Each further "--" ends one command line and starts the next, like the successive
  // command lines of one spec.
  bool failed = false;
  while (i < argc) {
    argument_buffer.clear();
    for (i++; i < argc && std::strcmp(argv[i], "--") != 0; i++)
      argument_buffer.push_back(argv[i]);
    if (execute() != 0)
      failed = true;
  }
  if (pipe_signal_count)
    return 2;
  if (failed)
    return pass_exit_codes ? worst_exit_status : 1;
  return 0;
}
