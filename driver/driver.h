// The spine of a driver run: the compiler_driver object and the fixed order of phases from
// the argument vector to the exit status.
#pragma once

#include <cstddef>
#include <vector>

#include "options/decode.h"
#include "options/suggest.h"

namespace driver {

class compiler_driver {
public:
  compiler_driver();
  ~compiler_driver();
  compiler_driver(const compiler_driver&) = delete;
  compiler_driver& operator=(const compiler_driver&) = delete;

  int run(int argc, char** argv);

  decoded_option* decoded_options() const { return decoded_options_; }
  size_t decoded_option_count() const { return decoded_option_count_; }

private:
  void set_program_name(const char* argv0);
  void decode_driver_arguments(int argc, char** argv);
  void initialize_driver_globals();
  void finish_driver_run();

  decoded_option* decoded_options_ = nullptr;
  size_t decoded_option_count_ = 0;
  std::vector<unsigned char> explicit_link_inputs_;
  option_suggester proposer_;
};

// The running program's name: argv[0] after its last '/'.
extern const char* program_name;
// Set when the argument vector contained response files (defined with the interpreter).
extern bool response_files_enabled;
// The highest exit status of any child (starts at 1) and the count of broken-pipe deaths.
extern int worst_exit_status;
extern int pipe_signal_count;

// The exit-status rule: 2 after a child died of a broken pipe; after errors 1 (or the worst
// child status under -pass-exit-codes); else 0.
int driver_exit_status();

// fflush(stdout) that remembers why a flush failed, for check_standard_output.
void flush_standard_output();

// Flushes standard output and makes sure the data reached its file: a failed write or close
// is reported as an error, so the run cannot end with success after losing its output.
void check_standard_output();

// Ends a run whose query was answered (the output is complete): standard output is checked
// and the process exits with the exit-status rule's verdict, so an error reported earlier in
// the run is not lost behind the answer.
[[noreturn]] void exit_after_query();

// Puts the process back in the state a run starts from: the environment the driver
// changed, the diagnostics context, the driver's tables, lists, specs and flags. The driver
// programs run once and never call it.
void reset_driver_state();

} // namespace driver
