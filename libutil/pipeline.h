// Process pipelines. A process_pipeline runs a sequence of programs in which each program's
// standard output feeds the next one's standard input, through pipes or through temporary
// files, and later collects their exit statuses and, on request, their CPU times. The
// compiler driver makes one per compilation step. Programs are always started from an
// argument vector (posix_spawn or posix_spawnp), never through a shell.
//
// All operating-system work goes through a table of nine operations (pipeline_ops), the seam
// through which tests can put a fake in place of the real process layer.
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>

// Pipeline flags, given to pipeline_create.
enum : int {
  PEX_KEEP_TIMES = 0x1, // record the children's CPU times
  PEX_PIPES = 0x2,      // connect programs by pipes instead of temporary files
  PEX_KEEP_TEMPS = 0x4, // do not remove temporary files
};

// Run flags, given to each pipeline_run. The binary flags are passed to the operations,
// which ignore them on this host.
enum : int {
  PEX_LAST_PROGRAM = 0x1,
  PEX_SEARCH_PATH = 0x2,  // look the program up on PATH
  PEX_NAME_SUFFIX = 0x4,  // the output name is a suffix for a temporary name
  PEX_MERGE_STDERR = 0x8, // standard error goes where standard output goes
  PEX_BINARY_IN = 0x10,
  PEX_BINARY_OUT = 0x20,
  PEX_STDERR_TO_PIPE = 0x40, // standard error into a pipe that the caller reads
  PEX_BINARY_ERR = 0x80,
  PEX_APPEND_STDOUT = 0x100,
  PEX_APPEND_STDERR = 0x200,
};

// CPU times of one child (the user and system times of its resource usage).
struct pipeline_times {
  int64_t user_seconds;
  int64_t user_microseconds;
  int64_t system_seconds;
  int64_t system_microseconds;
};

struct process_pipeline;

// The operating-system operations, in this order. Each reports failure with -1 (or null) and,
// where it has the parameters, a message (the failing call's name) and an error number.
struct pipeline_ops {
  int (*open_read)(process_pipeline* pipeline, const char* name, int binary);
  int (*open_write)(process_pipeline* pipeline, const char* name, int binary, int append);
  // dir: the child's working directory, or null for the parent's.
  int (*exec_child)(process_pipeline* pipeline, int run_flags, const char* program,
                    char* const* argv, char* const* env, const char* dir, int in, int out, int err,
                    int to_close, const char** message, int* error_number);
  int (*close)(process_pipeline* pipeline, int fd);
  int (*wait)(process_pipeline* pipeline, int pid, int* status, pipeline_times* times, int done,
              const char** message, int* error_number);
  int (*pipe)(process_pipeline* pipeline, int* fds, int binary);
  FILE* (*fdopen_read)(process_pipeline* pipeline, int fd, int binary);
  FILE* (*fdopen_write)(process_pipeline* pipeline, int fd, int binary);
  void (*cleanup)(process_pipeline* pipeline);
};

// The table built on posix_spawn; pipeline_create installs it.
extern const pipeline_ops posix_pipeline_ops;

struct process_pipeline {
  int flags;
  char* program_name; // copy of the name given at creation, for messages
  char* temp_base;    // copy, or null
  // Input of the next program: 0 at first, a pipe's read end, or -1 once the last program ran.
  int next_input;
  char* next_input_name; // file the next program reads, or null
  int next_input_name_allocated;
  int stderr_pipe; // read end of the standard-error pipe, -1 when none
  int child_count;
  int* children;
  int* statuses;
  pipeline_times* times;
  int number_waited;
  FILE* input_file;
  FILE* read_output;
  FILE* read_err;
  int remove_count;
  char** remove_list;
  const pipeline_ops* ops;
  void* host_data;
  // When set, every child starts with this signal mask instead of the caller's (a caller that
  // blocks signals while it starts children and records them).
  int child_signal_mask_set;
  sigset_t child_signal_mask;
};

// A new, empty pipeline (malloc_or_exit) over the POSIX operations. The name and the base
// are copied.
process_pipeline* pipeline_create(int flags, const char* program_name, const char* temp_base);

// Starts program with argv (argv[0] included) as the next stage. output_name names the last
// program's output file, or the wish for an intermediate file (see PEX_NAME_SUFFIX); null for
// standard output or a temporary file. error_name, when given, receives standard error.
// Returns null on success, else a constant message with *error_number set (0 for the
// pipeline's own errors). The environment is inherited.
const char* pipeline_run(process_pipeline* pipeline, int run_flags, const char* program,
                         char* const* argv, const char* output_name, const char* error_name,
                         int* error_number);

// pipeline_run with an environment vector for the child (null: the current environment).
const char* pipeline_run_in_env(process_pipeline* pipeline, int run_flags, const char* program,
                                char* const* argv, char* const* env, const char* output_name,
                                const char* error_name, int* error_number);

// pipeline_run_in_env with a working directory for the child (null: the current one). The
// child changes into dir before the program is looked up, so a relative program name is
// taken from dir; the pipeline's own files (outputs, error file) are opened here, relative to
// the caller's directory.
const char* pipeline_run_in_dir(process_pipeline* pipeline, int run_flags, const char* program,
                                char* const* argv, char* const* env, const char* dir,
                                const char* output_name, const char* error_name, int* error_number);

// A stream to write the first program's input to, in the named file (or a temporary file
// when name is null). Null with errno EINVAL once a program has run or an input is set up.
FILE* pipeline_input_file(process_pipeline* pipeline, int run_flags, const char* name);

// A stream writing into a pipe that becomes the first program's input; PEX_PIPES only, before
// any program ran. Null with errno EINVAL otherwise. The caller closes the stream.
FILE* pipeline_input_pipe(process_pipeline* pipeline, int binary);

// A stream reading the output of the last program run (one run without PEX_LAST_PROGRAM). The
// pipeline owns it and closes it in pipeline_free. Null when there is nothing to read.
FILE* pipeline_read_output(process_pipeline* pipeline, int binary);

// A stream reading the standard-error pipe of PEX_STDERR_TO_PIPE, or null. Owned as above.
FILE* pipeline_read_err(process_pipeline* pipeline, int binary);

// Waits for every child not yet waited for and copies up to count wait statuses in start
// order, zero-filling entries beyond the children. 0 when waiting failed, else 1.
int pipeline_get_status(process_pipeline* pipeline, int count, int* statuses);

// The same for CPU times; 0 when waiting failed or PEX_KEEP_TIMES was not given.
int pipeline_get_times(process_pipeline* pipeline, int count, pipeline_times* times);

// Releases everything: closes the streams and descriptors, sends SIGTERM to and reaps every
// child not yet waited for, removes the temporary files (unless kept), frees the record.
void pipeline_free(process_pipeline* pipeline);
