// pipeline-tool: runs the temporary-file and process-pipeline services of the utility library
// from the command line, so the lit suite can check them the way the drivers use them.
//
//   pipeline-tool temp-dir
//       prints the chosen temporary directory
//   pipeline-tool temp-file [PREFIX|-] [SUFFIX|-]
//       creates a temporary file, prints its name, then "size N mode OOO"
//   pipeline-tool run [OPTION...] STAGE ['|' STAGE]...
//       runs the stages as one pipeline; STAGE is [STAGE-OPTION...] PROGRAM [ARG...]. The last
//       stage's output is read back through the pipeline and copied to standard output,
//       unless --to-stdout or --out= makes it the last program proper.
//     --again runs the first stage once more after the last program (implying --to-stdout).
//     options:       --pipes --keep-temps --times --temp-base=BASE --no-search --status
//                    --again --no-wait --to-stdout --input-text=TEXT
//     stage options: --out=NAME --err=NAME --name-suffix --stderr-pipe --merge-stderr
//                    --append-out --append-err
//
// Programs are started from their argument vectors; nothing goes through a shell. Exit status:
// 0 when every run succeeded and every child exited with 0, 1 otherwise, 2 for a usage error.
#include "libutil/pipeline.h"
#include "libutil/temp_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr, "usage: pipeline-tool temp-dir | temp-file [PREFIX] [SUFFIX] | "
                       "run [OPTION...] PROGRAM [ARG...] ['|' PROGRAM [ARG...]]...\n");
  return 2;
}

int temp_file_command(int argc, char** argv) {
  const char* prefix = argc > 2 && std::strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
  const char* suffix = argc > 3 && std::strcmp(argv[3], "-") != 0 ? argv[3] : nullptr;
  char* name = create_temporary_file(prefix, suffix);
  struct stat info;
  if (stat(name, &info) != 0) {
    std::perror(name);
    return 1;
  }
  std::printf("%s\nsize %lld mode %03o\n", name, static_cast<long long>(info.st_size),
              static_cast<unsigned>(info.st_mode & 07777));
  std::free(name);
  return 0;
}

struct stage {
  int run_flags = 0;
  const char* output_name = nullptr;
  const char* error_name = nullptr;
  std::vector<char*> argv; // null-terminated
};

bool starts_with(const char* text, const char* prefix, const char** rest = nullptr) {
  size_t length = std::strlen(prefix);
  if (std::strncmp(text, prefix, length) != 0)
    return false;
  if (rest)
    *rest = text + length;
  return true;
}

bool parse_stage_option(const char* arg, stage& s) {
  const char* value;
  if (starts_with(arg, "--out=", &value))
    s.output_name = value;
  else if (starts_with(arg, "--err=", &value))
    s.error_name = value;
  else if (std::strcmp(arg, "--name-suffix") == 0)
    s.run_flags |= PEX_NAME_SUFFIX;
  else if (std::strcmp(arg, "--stderr-pipe") == 0)
    s.run_flags |= PEX_STDERR_TO_PIPE;
  else if (std::strcmp(arg, "--merge-stderr") == 0)
    s.run_flags |= PEX_MERGE_STDERR;
  else if (std::strcmp(arg, "--append-out") == 0)
    s.run_flags |= PEX_APPEND_STDOUT;
  else if (std::strcmp(arg, "--append-err") == 0)
    s.run_flags |= PEX_APPEND_STDERR;
  else
    return false;
  return true;
}

void report(const char* message, int error_number) {
  if (error_number)
    std::fprintf(stderr, "pipeline-tool: %s: %s\n", message, std::strerror(error_number));
  else
    std::fprintf(stderr, "pipeline-tool: %s\n", message);
}

void copy_stream(FILE* from, const char* line_prefix) {
  char buffer[4096];
  if (!line_prefix) {
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
      std::fwrite(buffer, 1, n, stdout);
    return;
  }
  while (std::fgets(buffer, sizeof buffer, from))
    std::printf("%s%s", line_prefix, buffer);
}

int run_command(int argc, char** argv) {
  int flags = 0;
  const char* temp_base = nullptr;
  const char* input_text = nullptr;
  bool search = true, status = false, again = false, no_wait = false, to_stdout = false;
  std::vector<stage> stages(1);

  int i = 2;
  for (; i < argc && starts_with(argv[i], "--"); ++i) {
    const char* arg = argv[i];
    const char* value;
    if (std::strcmp(arg, "--pipes") == 0)
      flags |= PEX_PIPES;
    else if (std::strcmp(arg, "--keep-temps") == 0)
      flags |= PEX_KEEP_TEMPS;
    else if (std::strcmp(arg, "--times") == 0)
      flags |= PEX_KEEP_TIMES;
    else if (starts_with(arg, "--temp-base=", &value))
      temp_base = value;
    else if (starts_with(arg, "--input-text=", &value))
      input_text = value;
    else if (std::strcmp(arg, "--no-search") == 0)
      search = false;
    else if (std::strcmp(arg, "--status") == 0)
      status = true;
    else if (std::strcmp(arg, "--again") == 0)
      again = true;
    else if (std::strcmp(arg, "--no-wait") == 0)
      no_wait = true;
    else if (std::strcmp(arg, "--to-stdout") == 0)
      to_stdout = true;
    else if (!parse_stage_option(arg, stages.back())) {
      std::fprintf(stderr, "pipeline-tool: unknown option '%s'\n", arg);
      return 2;
    }
  }
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "|") == 0) {
      if (stages.back().argv.empty())
        return usage();
      stages.emplace_back();
      continue;
    }
    stage& s = stages.back();
    if (s.argv.empty() && starts_with(argv[i], "--")) {
      if (!parse_stage_option(argv[i], s)) {
        std::fprintf(stderr, "pipeline-tool: unknown option '%s'\n", argv[i]);
        return 2;
      }
      continue;
    }
    s.argv.push_back(argv[i]);
  }
  if (stages.back().argv.empty())
    return usage();
  for (stage& s : stages)
    s.argv.push_back(nullptr);
  stage& last = stages.back();
  // Running again after the last program proper is the case --again shows.
  bool read_back = !to_stdout && !again && !last.output_name;
  if (!read_back)
    last.run_flags |= PEX_LAST_PROGRAM;

  int result = 0;
  process_pipeline* pipeline = pipeline_create(flags, "pipeline-tool", temp_base);
  if (input_text) {
    FILE* input = (flags & PEX_PIPES) ? pipeline_input_pipe(pipeline, 0)
                                      : pipeline_input_file(pipeline, 0, nullptr);
    if (!input) {
      std::perror("pipeline-tool: input");
      pipeline_free(pipeline);
      return 1;
    }
    std::fputs(input_text, input);
    // A pipe's writer must be closed for its reader to see end of file; an input file is
    // closed by the next run.
    if (flags & PEX_PIPES)
      std::fclose(input);
  }

  bool failed_run = false;
  for (stage& s : stages) {
    int run_flags = s.run_flags | (search ? PEX_SEARCH_PATH : 0);
    int error_number;
    const char* message = pipeline_run(pipeline, run_flags, s.argv[0], s.argv.data(), s.output_name,
                                       s.error_name, &error_number);
    if (message) {
      report(message, error_number);
      failed_run = true;
      break;
    }
  }
  if (!failed_run && again) {
    stage& s = stages.front();
    int error_number;
    const char* message =
        pipeline_run(pipeline, s.run_flags | (search ? PEX_SEARCH_PATH : 0), s.argv[0],
                     s.argv.data(), s.output_name, s.error_name, &error_number);
    if (message)
      report(message, error_number);
    result = 1;
  }
  if (failed_run)
    result = 1;

  if (!failed_run && read_back) {
    if (FILE* output = pipeline_read_output(pipeline, 0))
      copy_stream(output, nullptr);
    else
      result = 1;
  }
  std::fflush(stdout);
  if (FILE* errors = pipeline_read_err(pipeline, 0))
    copy_stream(errors, "stderr: ");

  if (!no_wait) {
    int count = pipeline->child_count;
    std::vector<int> statuses(static_cast<size_t>(count));
    if (!pipeline_get_status(pipeline, count, statuses.data())) {
      std::fprintf(stderr, "pipeline-tool: waiting for the children failed\n");
      result = 1;
    }
    for (int c = 0; c < count; ++c) {
      int st = statuses[static_cast<size_t>(c)];
      if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        result = 1;
      if (!status)
        continue;
      if (WIFEXITED(st))
        std::printf("child %d: exit %d\n", c + 1, WEXITSTATUS(st));
      else if (WIFSIGNALED(st))
        std::printf("child %d: signal %d\n", c + 1, WTERMSIG(st));
    }
    if (status && (flags & PEX_KEEP_TIMES)) {
      std::vector<pipeline_times> times(static_cast<size_t>(count));
      std::printf("times: %s\n",
                  pipeline_get_times(pipeline, count, times.data()) ? "recorded" : "not recorded");
    }
  }
  pipeline_free(pipeline);
  return result;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return usage();
  if (std::strcmp(argv[1], "temp-dir") == 0) {
    std::printf("%s\n", choose_temp_dir());
    return 0;
  }
  if (std::strcmp(argv[1], "temp-file") == 0)
    return temp_file_command(argc, argv);
  if (std::strcmp(argv[1], "run") == 0)
    return run_command(argc, argv);
  return usage();
}
