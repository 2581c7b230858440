// Process pipelines; see pipeline.h. The pipeline logic below never calls the operating system
// directly: everything goes through pipeline->ops, whose only real table (posix_pipeline_ops)
// sits at the end of this file.
#include "libutil/pipeline.h"

#include "libutil/memory.h"
#include "libutil/strings.h"
#include "libutil/temp_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Appends a heap name to the list of files removed by pipeline_free.
void add_to_remove_list(process_pipeline* pipeline, char* name) {
  pipeline->remove_list = static_cast<char**>(
      realloc_or_exit(pipeline->remove_list, (pipeline->remove_count + 1) * sizeof(char*)));
  pipeline->remove_list[pipeline->remove_count++] = name;
}

// The name of an intermediate output file. The result is either name itself or a new heap
// string; null when a unique name from temp_base cannot be made.
char* pipeline_temp_name(process_pipeline* pipeline, int run_flags, const char* name) {
  if (!name) {
    if (!pipeline->temp_base)
      return new_temp_file(nullptr);
    size_t length = std::strlen(pipeline->temp_base);
    bool has_pattern = length >= 6 && std::strcmp(pipeline->temp_base + length - 6, "XXXXXX") == 0;
    char* unique = has_pattern ? strdup_or_exit(pipeline->temp_base)
                               : concat_strings(pipeline->temp_base, "XXXXXX", nullptr);
    int fd = mkstemps(unique, 0);
    if (fd < 0) {
      int saved = errno;
      std::free(unique);
      errno = saved;
      return nullptr;
    }
    close(fd);
    return unique;
  }
  if (run_flags & PEX_NAME_SUFFIX) {
    if (pipeline->temp_base)
      return concat_strings(pipeline->temp_base, name, nullptr);
    return new_temp_file(name);
  }
  return const_cast<char*>(name);
}

// Waits for every child not yet waited for, in start order, growing the status (and time)
// arrays to the child count. Every child is waited for even when one wait fails; the first
// failure's message and error number are reported. 0 when any wait failed.
int collect_statuses(process_pipeline* pipeline, int done, const char** message,
                     int* error_number) {
  if (pipeline->number_waited == pipeline->child_count)
    return 1;
  size_t count = static_cast<size_t>(pipeline->child_count);
  pipeline->statuses = static_cast<int*>(realloc_or_exit(pipeline->statuses, count * sizeof(int)));
  if (pipeline->flags & PEX_KEEP_TIMES)
    pipeline->times = static_cast<pipeline_times*>(
        realloc_or_exit(pipeline->times, count * sizeof(pipeline_times)));
  int result = 1;
  for (int i = pipeline->number_waited; i < pipeline->child_count; ++i) {
    pipeline->statuses[i] = 0;
    pipeline_times* times = nullptr;
    if (pipeline->flags & PEX_KEEP_TIMES) {
      times = &pipeline->times[i];
      *times = pipeline_times{};
    }
    const char* wait_message = nullptr;
    int wait_error = 0;
    if (pipeline->ops->wait(pipeline, pipeline->children[i], &pipeline->statuses[i], times, done,
                            &wait_message, &wait_error) < 0) {
      if (result) {
        *message = wait_message;
        *error_number = wait_error;
      }
      result = 0;
    }
  }
  pipeline->number_waited = pipeline->child_count;
  return result;
}

} // namespace

process_pipeline* pipeline_create(int flags, const char* program_name, const char* temp_base) {
  auto* pipeline = static_cast<process_pipeline*>(calloc_or_exit(1, sizeof(process_pipeline)));
  pipeline->flags = flags;
  pipeline->program_name = strdup_or_exit(program_name ? program_name : "");
  pipeline->temp_base = temp_base ? strdup_or_exit(temp_base) : nullptr;
  pipeline->next_input = STDIN_FILENO;
  pipeline->stderr_pipe = -1;
  pipeline->ops = &posix_pipeline_ops;
  return pipeline;
}

const char* pipeline_run(process_pipeline* pipeline, int run_flags, const char* program,
                         char* const* argv, const char* output_name, const char* error_name,
                         int* error_number) {
  return pipeline_run_in_env(pipeline, run_flags, program, argv, nullptr, output_name, error_name,
                             error_number);
}

const char* pipeline_run_in_env(process_pipeline* pipeline, int run_flags, const char* program,
                                char* const* argv, char* const* env, const char* output_name,
                                const char* error_name, int* error_number) {
  return pipeline_run_in_dir(pipeline, run_flags, program, argv, env, nullptr, output_name,
                             error_name, error_number);
}

const char* pipeline_run_in_dir(process_pipeline* pipeline, int run_flags, const char* program,
                                char* const* argv, char* const* env, const char* dir,
                                const char* output_name, const char* error_name,
                                int* error_number) {
  const pipeline_ops* ops = pipeline->ops;
  int in = -1, out = -1, err = -1;
  char* built_output_name = nullptr;
  const char* message = nullptr;
  int fds[2];
  int pid;

  *error_number = 0;
  if (pipeline->input_file) {
    int failed = std::fclose(pipeline->input_file);
    pipeline->input_file = nullptr;
    if (failed) {
      *error_number = errno;
      return "closing pipeline input file";
    }
  }

  // Input. A file written by the previous program can only be read once that program has
  // finished, so every child started so far is waited for first.
  if (pipeline->next_input_name) {
    if (!collect_statuses(pipeline, 0, &message, error_number))
      goto fail;
    in = ops->open_read(pipeline, pipeline->next_input_name, run_flags & PEX_BINARY_IN);
    if (in < 0) {
      *error_number = errno;
      message = "open temporary file";
      goto fail;
    }
    if (pipeline->next_input_name_allocated) {
      std::free(pipeline->next_input_name);
      pipeline->next_input_name_allocated = 0;
    }
    pipeline->next_input_name = nullptr;
  } else {
    in = pipeline->next_input;
    if (in < 0) {
      message = "pipeline already complete";
      goto fail;
    }
  }

  // Output.
  if (run_flags & PEX_LAST_PROGRAM) {
    const char* name = output_name;
    if (name && (run_flags & PEX_NAME_SUFFIX)) {
      // Without a temp_base there is nothing to add the suffix to: the name is empty and
      // fails to open below, rather than making a stray file named after the bare suffix.
      built_output_name = pipeline->temp_base
                              ? concat_strings(pipeline->temp_base, output_name, nullptr)
                              : strdup_or_exit("");
      name = built_output_name;
    }
    pipeline->next_input = -1;
    if (!name) {
      out = STDOUT_FILENO;
    } else {
      out = ops->open_write(pipeline, name, run_flags & PEX_BINARY_OUT,
                            run_flags & PEX_APPEND_STDOUT);
      if (out < 0) {
        *error_number = errno;
        message = "open temporary output file";
        goto fail;
      }
      std::free(built_output_name);
      built_output_name = nullptr;
    }
  } else if (pipeline->flags & PEX_PIPES) {
    if (ops->pipe(pipeline, fds, run_flags & PEX_BINARY_OUT) < 0) {
      *error_number = errno;
      message = "pipe";
      goto fail;
    }
    out = fds[1];
    pipeline->next_input = fds[0];
  } else {
    char* name = pipeline_temp_name(pipeline, run_flags, output_name);
    if (!name) {
      message = "could not create temporary file";
      goto fail;
    }
    if (!(pipeline->flags & PEX_KEEP_TEMPS)) {
      add_to_remove_list(pipeline, name == output_name ? strdup_or_exit(name) : name);
      pipeline->next_input_name_allocated = 0;
    } else {
      pipeline->next_input_name_allocated = name != output_name;
    }
    pipeline->next_input_name = name;
    out =
        ops->open_write(pipeline, name, run_flags & PEX_BINARY_OUT, run_flags & PEX_APPEND_STDOUT);
    if (out < 0) {
      *error_number = errno;
      message = "open temporary output file";
      goto fail;
    }
  }

  // Standard error.
  if (error_name) {
    if (run_flags & PEX_STDERR_TO_PIPE) {
      message = "both ERRNAME and PEX_STDERR_TO_PIPE specified.";
      goto fail;
    }
    if (pipeline->stderr_pipe >= 0) {
      message = "PEX_STDERR_TO_PIPE used in the middle of pipeline";
      goto fail;
    }
    err = ops->open_write(pipeline, error_name, run_flags & PEX_BINARY_ERR,
                          run_flags & PEX_APPEND_STDERR);
    if (err < 0) {
      *error_number = errno;
      message = "open error file";
      goto fail;
    }
  } else if (pipeline->stderr_pipe >= 0) {
    message = "PEX_STDERR_TO_PIPE used in the middle of pipeline";
    goto fail;
  } else if (run_flags & PEX_STDERR_TO_PIPE) {
    if (ops->pipe(pipeline, fds, run_flags & PEX_BINARY_ERR) < 0) {
      *error_number = errno;
      message = "pipe";
      goto fail;
    }
    err = fds[1];
    pipeline->stderr_pipe = fds[0];
  } else {
    err = STDERR_FILENO;
  }

  // With pipes, next_input is now the read end of this program's own output pipe, which the
  // child must not keep open (the next reader would never see end of file).
  pid = ops->exec_child(pipeline, run_flags, program, argv, env, dir, in, out, err,
                        (pipeline->flags & PEX_PIPES) ? pipeline->next_input : -1, &message,
                        error_number);
  if (pid < 0) {
    // A failed close after the spawn: exec_child has released in, out and err already.
    if (message && std::strcmp(message, "close") == 0) {
      in = STDIN_FILENO;
      out = STDOUT_FILENO;
      err = STDERR_FILENO;
    }
    goto fail;
  }
  // exec_child has closed the parent's copies of in, out and err.

  pipeline->children = static_cast<int*>(
      realloc_or_exit(pipeline->children, (pipeline->child_count + 1) * sizeof(int)));
  pipeline->children[pipeline->child_count++] = pid;
  return nullptr;

fail:
  if (in > STDIN_FILENO) {
    ops->close(pipeline, in);
    // The descriptor may still be recorded as the next input; forget it so that
    // pipeline_free does not close it a second time.
    if (pipeline->next_input == in)
      pipeline->next_input = -1;
  }
  if (out >= 0 && out != STDOUT_FILENO)
    ops->close(pipeline, out);
  if (err >= 0 && err != STDERR_FILENO)
    ops->close(pipeline, err);
  std::free(built_output_name);
  return message;
}

FILE* pipeline_input_file(process_pipeline* pipeline, int run_flags, const char* name) {
  if (pipeline->child_count > 0 || pipeline->input_file || pipeline->next_input_name ||
      pipeline->next_input != STDIN_FILENO) {
    errno = EINVAL;
    return nullptr;
  }
  char* file_name = pipeline_temp_name(pipeline, run_flags, name);
  if (!file_name)
    return nullptr; // errno from mkstemps
  FILE* stream = std::fopen(file_name, (run_flags & PEX_BINARY_OUT) ? "wb" : "w");
  if (!stream) {
    int saved = errno;
    if (file_name != name)
      std::free(file_name);
    errno = saved;
    return nullptr;
  }
  pipeline->input_file = stream;
  pipeline->next_input_name = file_name;
  // A file made here is a temporary like the intermediate outputs: the caller never learns
  // its name, so unless temporaries are kept the pipeline removes it when freed.
  if (file_name != name && !(pipeline->flags & PEX_KEEP_TEMPS)) {
    add_to_remove_list(pipeline, file_name);
    pipeline->next_input_name_allocated = 0;
  } else {
    pipeline->next_input_name_allocated = file_name != name;
  }
  return stream;
}

FILE* pipeline_input_pipe(process_pipeline* pipeline, int binary) {
  if (!(pipeline->flags & PEX_PIPES) || pipeline->child_count > 0 || pipeline->input_file ||
      pipeline->next_input_name || pipeline->next_input != STDIN_FILENO) {
    errno = EINVAL;
    return nullptr;
  }
  int fds[2];
  if (pipeline->ops->pipe(pipeline, fds, binary) < 0)
    return nullptr;
  FILE* stream = pipeline->ops->fdopen_write(pipeline, fds[1], binary);
  if (!stream) {
    int saved = errno;
    pipeline->ops->close(pipeline, fds[0]);
    pipeline->ops->close(pipeline, fds[1]);
    errno = saved;
    return nullptr;
  }
  pipeline->next_input = fds[0];
  return stream;
}

FILE* pipeline_read_output(process_pipeline* pipeline, int binary) {
  if (pipeline->next_input_name) {
    const char* message;
    int error_number;
    if (!collect_statuses(pipeline, 0, &message, &error_number)) {
      errno = error_number;
      return nullptr;
    }
    FILE* stream = std::fopen(pipeline->next_input_name, binary ? "rb" : "r");
    if (pipeline->next_input_name_allocated) {
      std::free(pipeline->next_input_name);
      pipeline->next_input_name_allocated = 0;
    }
    pipeline->next_input_name = nullptr;
    // The output has been taken: no further program may read it.
    pipeline->next_input = -1;
    pipeline->read_output = stream;
    return stream;
  }
  if (pipeline->next_input <= STDIN_FILENO) {
    errno = EINVAL;
    return nullptr;
  }
  FILE* stream = pipeline->ops->fdopen_read(pipeline, pipeline->next_input, binary);
  if (!stream)
    return nullptr;
  pipeline->next_input = -1;
  pipeline->read_output = stream;
  return stream;
}

FILE* pipeline_read_err(process_pipeline* pipeline, int binary) {
  if (pipeline->stderr_pipe < 0) {
    errno = EINVAL;
    return nullptr;
  }
  FILE* stream = pipeline->ops->fdopen_read(pipeline, pipeline->stderr_pipe, binary);
  if (!stream)
    return nullptr;
  pipeline->stderr_pipe = -1;
  pipeline->read_err = stream;
  return stream;
}

int pipeline_get_status(process_pipeline* pipeline, int count, int* statuses) {
  const char* message;
  int error_number;
  if (!collect_statuses(pipeline, 0, &message, &error_number))
    return 0;
  for (int i = 0; i < count; ++i)
    statuses[i] = i < pipeline->child_count ? pipeline->statuses[i] : 0;
  return 1;
}

int pipeline_get_times(process_pipeline* pipeline, int count, pipeline_times* times) {
  if (!(pipeline->flags & PEX_KEEP_TIMES))
    return 0;
  const char* message;
  int error_number;
  if (!collect_statuses(pipeline, 0, &message, &error_number))
    return 0;
  if (!pipeline->times && pipeline->child_count > 0)
    return 0;
  for (int i = 0; i < count; ++i)
    times[i] = i < pipeline->child_count ? pipeline->times[i] : pipeline_times{};
  return 1;
}

void pipeline_free(process_pipeline* pipeline) {
  if (!pipeline)
    return;
  const pipeline_ops* ops = pipeline->ops;
  if (pipeline->next_input > STDIN_FILENO)
    ops->close(pipeline, pipeline->next_input);
  if (pipeline->stderr_pipe > STDIN_FILENO)
    ops->close(pipeline, pipeline->stderr_pipe);
  // An input file that no program consumed is still open (and perhaps unflushed).
  if (pipeline->input_file)
    std::fclose(pipeline->input_file);
  if (pipeline->read_output)
    std::fclose(pipeline->read_output);
  if (pipeline->read_err)
    std::fclose(pipeline->read_err);

  // Children nobody waited for are told to stop, then reaped, so none is left a zombie or
  // writing into a file about to be removed.
  if (pipeline->number_waited < pipeline->child_count) {
    pipeline->flags &= ~PEX_KEEP_TIMES;
    const char* message;
    int error_number;
    collect_statuses(pipeline, 1, &message, &error_number);
  }

  if (pipeline->next_input_name_allocated)
    std::free(pipeline->next_input_name);
  std::free(pipeline->children);
  std::free(pipeline->statuses);
  std::free(pipeline->times);
  for (int i = 0; i < pipeline->remove_count; ++i) {
    std::remove(pipeline->remove_list[i]);
    std::free(pipeline->remove_list[i]);
  }
  std::free(pipeline->remove_list);
  ops->cleanup(pipeline);
  std::free(pipeline->program_name);
  std::free(pipeline->temp_base);
  std::free(pipeline);
}

// The POSIX operations.
namespace {

int posix_open_read(process_pipeline*, const char* name, int) {
  return open(name, O_RDONLY | O_CLOEXEC);
}

int posix_open_write(process_pipeline*, const char* name, int, int append) {
  return open(name, O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
}

int posix_exec_child(process_pipeline* pipeline, int run_flags, const char* program,
                     char* const* argv, char* const* env, const char* dir, int in, int out, int err,
                     int to_close, const char** message, int* error_number) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  bool have_attributes = false, have_actions = false;
  pid_t pid = -1;
  int result;

  // Each step's failure names the function that failed.
#define KOB_SPAWN_STEP(call, name)                                                                 \
  do {                                                                                             \
    result = (call);                                                                               \
    if (result != 0) {                                                                             \
      *message = name;                                                                             \
      *error_number = result;                                                                      \
      goto done;                                                                                   \
    }                                                                                              \
  } while (0)

  KOB_SPAWN_STEP(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
  have_attributes = true;
  KOB_SPAWN_STEP(
      posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_USEVFORK |
                                   (pipeline->child_signal_mask_set ? POSIX_SPAWN_SETSIGMASK : 0)),
      "posix_spawnattr_setflags");
  if (pipeline->child_signal_mask_set)
    KOB_SPAWN_STEP(posix_spawnattr_setsigmask(&attributes, &pipeline->child_signal_mask),
                   "posix_spawnattr_setsigmask");
  KOB_SPAWN_STEP(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  have_actions = true;
  if (in != STDIN_FILENO) {
    KOB_SPAWN_STEP(posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO),
                   "posix_spawn_file_actions_adddup2");
    KOB_SPAWN_STEP(posix_spawn_file_actions_addclose(&actions, in),
                   "posix_spawn_file_actions_addclose");
  }
  if (out != STDOUT_FILENO) {
    KOB_SPAWN_STEP(posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO),
                   "posix_spawn_file_actions_adddup2");
    KOB_SPAWN_STEP(posix_spawn_file_actions_addclose(&actions, out),
                   "posix_spawn_file_actions_addclose");
  }
  if (err != STDERR_FILENO) {
    KOB_SPAWN_STEP(posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO),
                   "posix_spawn_file_actions_adddup2");
    KOB_SPAWN_STEP(posix_spawn_file_actions_addclose(&actions, err),
                   "posix_spawn_file_actions_addclose");
  }
  if (to_close >= 0)
    KOB_SPAWN_STEP(posix_spawn_file_actions_addclose(&actions, to_close),
                   "posix_spawn_file_actions_addclose");
  if (run_flags & PEX_MERGE_STDERR)
    KOB_SPAWN_STEP(posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO),
                   "posix_spawn_file_actions_adddup2");
  // Last, so that the descriptors above are already in place; a directory that cannot be
  // entered fails the spawn with chdir's error.
  if (dir)
    KOB_SPAWN_STEP(posix_spawn_file_actions_addchdir_np(&actions, dir),
                   "posix_spawn_file_actions_addchdir_np");

  if (run_flags & PEX_SEARCH_PATH)
    KOB_SPAWN_STEP(posix_spawnp(&pid, program, &actions, &attributes, argv, env ? env : environ),
                   "posix_spawnp");
  else
    KOB_SPAWN_STEP(posix_spawn(&pid, program, &actions, &attributes, argv, env ? env : environ),
                   "posix_spawn");
#undef KOB_SPAWN_STEP

done:
  if (have_actions)
    posix_spawn_file_actions_destroy(&actions);
  if (have_attributes)
    posix_spawnattr_destroy(&attributes);
  if (result != 0)
    return -1; // the caller closes the descriptors

  // The child has its own copies now. A failed close is a failed start ("close" and its
  // errno); the other descriptors are closed all the same, and Linux releases even the one
  // whose close failed.
  int close_error = 0;
  for (int descriptor : {in != STDIN_FILENO ? in : -1, out != STDOUT_FILENO ? out : -1,
                         err != STDERR_FILENO ? err : -1})
    if (descriptor >= 0 && close(descriptor) < 0 && close_error == 0)
      close_error = errno;
  if (close_error != 0) {
    *message = "close";
    *error_number = close_error;
    return -1;
  }
  return pid;
}

int posix_close(process_pipeline*, int fd) {
  return close(fd);
}

int posix_wait(process_pipeline*, int pid, int* status, pipeline_times* times, int done,
               const char** message, int* error_number) {
  if (done)
    kill(pid, SIGTERM);
  pid_t result;
  if (times) {
    struct rusage usage;
    do
      result = wait4(pid, status, 0, &usage);
    while (result < 0 && errno == EINTR);
    if (result >= 0) {
      times->user_seconds = usage.ru_utime.tv_sec;
      times->user_microseconds = usage.ru_utime.tv_usec;
      times->system_seconds = usage.ru_stime.tv_sec;
      times->system_microseconds = usage.ru_stime.tv_usec;
    }
  } else {
    do
      result = waitpid(pid, status, 0);
    while (result < 0 && errno == EINTR);
  }
  if (result < 0) {
    *message = "wait";
    *error_number = errno;
    return -1;
  }
  return 0;
}

// Both ends are close-on-exec: a child receives the end meant for it through dup2 (which
// clears the flag on the copy) and never inherits any other pipe end, whether of this
// pipeline (the standard-error pipe, an input pipe) or of another one open at the same time.
int posix_pipe(process_pipeline*, int* fds, int) {
  return pipe2(fds, O_CLOEXEC);
}

FILE* posix_fdopen_read(process_pipeline*, int fd, int) {
  return fdopen(fd, "r");
}

FILE* posix_fdopen_write(process_pipeline*, int fd, int) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) < 0)
    return nullptr;
  return fdopen(fd, "w");
}

void posix_cleanup(process_pipeline*) {}

} // namespace

const pipeline_ops posix_pipeline_ops = {
    posix_open_read, posix_open_write,  posix_exec_child,   posix_close,   posix_wait,
    posix_pipe,      posix_fdopen_read, posix_fdopen_write, posix_cleanup,
};
