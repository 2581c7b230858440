// Running one command line. The spec interpreter hands over the words in argument_buffer;
// this file turns them into a pipeline of programs, lists them under -v and -###, starts
// them, waits for all of them and turns their statuses into the driver's verdict. Exit
// statuses are not reported here (a child prints its own diagnostics); fatal signals are.
#include "driver/execute.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/crash_report.h"
#include "driver/driver.h"
#include "driver/environment.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_state.h"
#include "driver/temp_queue.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/pipeline.h"

namespace driver {

namespace {

struct pipeline_command {
  const char* prog;  // the name as the spec wrote it, for signal messages and -time lines
  const char** argv; // into argument_buffer; argv[0] becomes the found path
};

// Puts the pieces of the -wrapper value in front of the words. The copy of the value is never
// released: the pieces point into it and the words outlive this call.
void insert_wrapper(const char* wrapper) {
  char* copy = strdup_or_exit(wrapper);

  int count = 0;
  const char* scan = copy;
  for (;;) {
    count++;
    while (*scan == ',')
      scan++;
    scan = std::strchr(scan, ',');
    if (!scan)
      break;
  }

  argument_buffer.insert(argument_buffer.begin(), static_cast<size_t>(count), nullptr);

  int stored = 0;
  char* position = copy;
  for (;;) {
    while (*position == ',')
      *position++ = '\0';
    argument_buffer[static_cast<size_t>(stored++)] = position;
    position = std::strchr(position, ',');
    if (!position)
      break;
  }
  KOB_CHECK(stored == count);
}

bool plain_word(const char* word) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(word); *p; p++) {
    unsigned char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.' || c == '/';
    if (!ok)
      return false;
  }
  return true;
}

// Appends text between double quotes, with a backslash before each '"', '\\' and '$'.
void append_quoted(std::string& out, const char* text) {
  out += '"';
  for (const char* p = text; *p; p++) {
    if (*p == '"' || *p == '\\' || *p == '$')
      out += '\\';
    out += *p;
  }
  out += '"';
}

void write_quoted(FILE* stream, const char* text) {
  std::string quoted;
  append_quoted(quoted, text);
  std::fwrite(quoted.data(), 1, quoted.size(), stream);
}

// The -v / -### listing: one line per command, " |" between commands. Standard error is
// unbuffered, so the listing is put together first and written with one call: a word at a
// time would cost a system call per word and blank.
void list_commands(const std::vector<pipeline_command>& commands, bool commands_only) {
  std::string listing;
  if (help_requested)
    listing += '\n';
  for (size_t i = 0; i < commands.size(); i++) {
    for (const char** word = commands[i].argv; *word; word++) {
      listing += ' ';
      if (!**word)
        listing += "\"\"";
      else if (!commands_only || plain_word(*word))
        listing += *word;
      else
        append_quoted(listing, *word);
    }
    if (i + 1 < commands.size())
      listing += " |";
    listing += '\n';
  }
  errno = 0;
  const bool written = std::fwrite(listing.data(), 1, listing.size(), stderr) == listing.size();
  if (std::fflush(stderr) == 0 && written && !std::ferror(stderr))
    return;
  // Under -### the listing is what the run was asked for: losing it is an error, said once
  // (to a standard error that may take it no better) and seen in the exit status.
  static bool reported = false;
  if (!commands_only || reported)
    return;
  reported = true;
  if (errno)
    error("cannot write to standard error: %m");
  else
    error("cannot write to standard error");
}

bool needs_time_quotes(const char* word) {
  for (const char* p = word; *p; p++)
    if (*p == '"' || *p == '\\' || *p == '$' || *p == ' ' || *p == '\t' || *p == '\n' ||
        *p == '\v' || *p == '\f' || *p == '\r')
      return true;
  return false;
}

void write_time_report(const pipeline_command& command, double user, double system) {
  std::fprintf(time_report_file, "%g %g", user, system);
  for (size_t i = 0;; i++) {
    const char* word = i == 0 ? command.prog : command.argv[i];
    if (!word)
      break;
    std::fputc(' ', time_report_file);
    if (needs_time_quotes(word))
      write_quoted(time_report_file, word);
    else
      std::fputs(word, time_report_file);
  }
  std::fputc('\n', time_report_file);
  std::fflush(time_report_file);
}

bool is_compiler_proper(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash)
    return false;
  const char* base = slash + 1;
  for (const char* name : {"cproper", "cxxproper", "objcproper", "objcxxproper", "m2proper"})
    if (!std::strcmp(base, name))
      return true;
  return false;
}

// Replaces *word by its path in the exec prefixes when the search finds one.
void locate_in_place(const char** word) {
  if (char* found = locate_program(*word))
    *word = found;
}

// Whether the command was given a diagnostics format, which a compiler proper then writes
// its own messages in.
bool takes_diagnostics_format(const pipeline_command& command) {
  for (const char* const* word = command.argv + 1; *word; ++word)
    if (!std::strncmp(*word, "-fdiagnostics-format=", 21))
      return true;
  return false;
}

void release_found_path(const pipeline_command& command) {
  if (command.argv[0] != command.prog)
    std::free(const_cast<char*>(command.argv[0]));
}

} // namespace

int execute() {
  KOB_CHECK(spec_function_depth == 0);

  if (wrapper_program) {
    if (!argument_buffer.empty())
      locate_in_place(&argument_buffer[0]);
    insert_wrapper(wrapper_program);
  }

  size_t command_count = 1;
  for (const char* word : argument_buffer)
    if (word && !std::strcmp(word, "|"))
      command_count++;

  argument_buffer.push_back(nullptr);
  std::vector<pipeline_command> commands;
  commands.reserve(command_count);
  commands.push_back({argument_buffer[0], argument_buffer.data()});
  if (!wrapper_program && argument_buffer[0])
    locate_in_place(&argument_buffer[0]);

  for (size_t i = 0; i + 1 < argument_buffer.size(); i++) {
    const char*& word = argument_buffer[i];
    if (!word || std::strcmp(word, "|"))
      continue;
    word = nullptr;
    const char** next = &argument_buffer[i + 1];
    commands.push_back({*next, next});
    if (*next)
      locate_in_place(next);
  }
  KOB_CHECK(commands.size() == command_count);
  // A line that starts with or ends in "|" names no program; starting nothing would be
  // reported as success, so say so instead.
  for (const pipeline_command& command : commands)
    if (!command.argv[0])
      fatal_error(0, "empty command in a pipeline");

  if (verbose_requested || commands_only_count) {
    list_commands(commands, commands_only_count != 0);
    if (commands_only_count) {
      commands_run_count++;
      return 0;
    }
  }

  check_exported_environment();
  const bool record_times = time_requested || time_report_file;
  process_pipeline* pipeline = pipeline_create(PEX_PIPES | (record_times ? PEX_KEEP_TIMES : 0),
                                               program_name, temp_file_base_name);
  // The fatal signals wait while the children start and are recorded, so that the handler
  // always knows every running child; the children start with the mask we had.
  sigset_t fatal_signals, old_mask;
  sigemptyset(&fatal_signals);
  for (int signum : {SIGINT, SIGHUP, SIGTERM, SIGPIPE})
    sigaddset(&fatal_signals, signum);
  sigprocmask(SIG_BLOCK, &fatal_signals, &old_mask);
  pipeline->child_signal_mask = old_mask;
  pipeline->child_signal_mask_set = 1;
  for (size_t i = 0; i < commands.size(); i++) {
    const pipeline_command& command = commands[i];
    int run_flags = i + 1 == commands.size() ? PEX_LAST_PROGRAM : 0;
    if (command.argv[0] == command.prog)
      run_flags |= PEX_SEARCH_PATH;
    int error_number = 0;
    const char* failure =
        pipeline_run(pipeline, run_flags, command.argv[0], const_cast<char* const*>(command.argv),
                     nullptr, nullptr, &error_number);
    if (!failure)
      note_running_child(pipeline->children[pipeline->child_count - 1]);
    if (failure) {
      errno = error_number;
      if (error_number)
        fatal_error(0, "cannot execute %qs: %s: %m", command.argv[0], failure);
      fatal_error(0, "cannot execute %qs: %s", command.argv[0], failure);
    }
    if (i != 0)
      release_found_path(command);
  }

  commands_run_count++;
  for (const pipeline_command& command : commands)
    if (takes_diagnostics_format(command))
      diagnostics_format_children_count++;
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  std::vector<int> statuses(commands.size());
  const bool have_statuses =
      pipeline_get_status(pipeline, static_cast<int>(commands.size()), statuses.data());
  forget_running_children();
  if (!have_statuses)
    fatal_error(0, "failed to get exit status: %m");
  std::vector<pipeline_times> times;
  if (record_times) {
    times.resize(commands.size());
    if (!pipeline_get_times(pipeline, static_cast<int>(commands.size()), times.data()))
      fatal_error(0, "failed to get process times: %m");
  }
  pipeline_free(pipeline);

  int result = 0;
  for (size_t i = 0; i < commands.size(); i++) {
    const pipeline_command& command = commands[i];
    const int status = statuses[i];
    if (WIFSIGNALED(status)) {
      const int signum = WTERMSIG(status);
      if (signum == SIGINT || signum == SIGQUIT || signum == SIGKILL || signum == SIGTERM)
        fatal_error(0, "%s signal terminated program %s", strsignal(signum), command.prog);
      if (signum == SIGPIPE) {
        pipe_signal_count++;
        result = -1;
      } else {
        internal_error_no_backtrace("%s signal terminated program %s", strsignal(signum),
                                    command.prog);
      }
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      const int exit_status = WEXITSTATUS(status);
      if (report_bug_requested && exit_status == 4 && i == 0 && is_compiler_proper(command.argv[0]))
        reproduce_crash(command.argv);
      if (exit_status > worst_exit_status)
        worst_exit_status = exit_status;
      result = -1;
    }

    if (record_times) {
      const pipeline_times& t = times[i];
      const double user = static_cast<double>(t.user_seconds) +
                          static_cast<double>(t.user_microseconds) / 1000000.0;
      const double system = static_cast<double>(t.system_seconds) +
                            static_cast<double>(t.system_microseconds) / 1000000.0;
      if (user + system != 0) {
        if (time_requested)
          print_notice(stderr, "# %s %.2f %.2f\n", command.prog, user, system);
        if (time_report_file)
          write_time_report(command, user, system);
      }
    }
  }

  release_found_path(commands[0]);
  return result;
}

} // namespace driver
