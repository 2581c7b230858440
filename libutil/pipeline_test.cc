// API details of process pipelines: status and time collection, input and output streams,
// the environment, and descriptor handling on failure (through a fake operations table).
// The user-visible cases run through pipeline-tool in the lit suite (tests/util/pipeline-*).
#include "libutil/pipeline.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A null-terminated argument vector over string literals.
struct args {
  args(std::initializer_list<const char*> words) {
    for (const char* w : words)
      storage.push_back(const_cast<char*>(w));
    storage.push_back(nullptr);
  }
  char* const* get() const { return storage.data(); }
  std::vector<char*> storage;
};

const char* run(process_pipeline* p, int flags, const args& a, const char* out = nullptr,
                const char* err = nullptr, int* error_number = nullptr) {
  int ignored;
  return pipeline_run(p, flags | PEX_SEARCH_PATH, a.storage[0], a.get(), out, err,
                      error_number ? error_number : &ignored);
}

std::string read_all(FILE* stream) {
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
    text.append(buffer, n);
  return text;
}

std::set<int> open_descriptors() {
  std::set<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  int own = dirfd(dir);
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
      fds.insert(std::atoi(entry->d_name));
  closedir(dir);
  return fds;
}

TEST(Pipeline, StatusesInStartOrderWithZeroFill) {
  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  ASSERT_EQ(run(p, 0, {"true"}), nullptr);
  ASSERT_EQ(run(p, PEX_LAST_PROGRAM, {"false"}, "/dev/null"), nullptr);
  int statuses[4] = {-1, -1, -1, -1};
  ASSERT_EQ(pipeline_get_status(p, 4, statuses), 1);
  EXPECT_TRUE(WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == 0);
  EXPECT_TRUE(WIFEXITED(statuses[1]) && WEXITSTATUS(statuses[1]) == 1);
  EXPECT_EQ(statuses[2], 0);
  EXPECT_EQ(statuses[3], 0);
  // Collecting again answers the same without waiting.
  int again[2] = {-1, -1};
  ASSERT_EQ(pipeline_get_status(p, 2, again), 1);
  EXPECT_EQ(again[1], statuses[1]);
  pipeline_times times[1];
  EXPECT_EQ(pipeline_get_times(p, 1, times), 0) << "times were not asked for";
  pipeline_free(p);
}

TEST(Pipeline, TimesWhenAskedFor) {
  process_pipeline* p = pipeline_create(PEX_KEEP_TIMES, "test", nullptr);
  ASSERT_EQ(run(p, PEX_LAST_PROGRAM, {"true"}), nullptr);
  pipeline_times times[2];
  std::memset(times, 0xff, sizeof times);
  ASSERT_EQ(pipeline_get_times(p, 2, times), 1);
  EXPECT_GE(times[0].user_seconds, 0);
  EXPECT_GE(times[0].user_microseconds, 0);
  EXPECT_LT(times[0].user_microseconds, 1000000);
  EXPECT_GE(times[0].system_seconds, 0);
  EXPECT_EQ(times[1].user_seconds, 0);
  EXPECT_EQ(times[1].system_microseconds, 0);
  pipeline_free(p);
}

// A child must not outlive the pipeline: freeing sends it SIGTERM and reaps it. That holds
// also for a child started after statuses were collected once.
TEST(Pipeline, FreeTerminatesAndReapsUnwaitedChildren) {
  for (bool collect_first : {false, true}) {
    process_pipeline* p = pipeline_create(0, "test", nullptr);
    if (collect_first) {
      ASSERT_EQ(run(p, 0, {"true"}), nullptr);
      int status;
      ASSERT_EQ(pipeline_get_status(p, 1, &status), 1);
    }
    ASSERT_EQ(run(p, PEX_LAST_PROGRAM, {"sleep", "30"}), nullptr);
    int pid = p->children[p->child_count - 1];
    auto start = std::chrono::steady_clock::now();
    pipeline_free(p);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "collect_first=" << collect_first;
    EXPECT_EQ(errno, ECHILD) << "the child was not reaped";
  }
}

TEST(Pipeline, InputPipeFeedsTheFirstProgram) {
  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  FILE* input = pipeline_input_pipe(p, 0);
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(run(p, 0, {"tr", "a-z", "A-Z"}), nullptr);
  std::fputs("abc", input);
  std::fclose(input);
  FILE* output = pipeline_read_output(p, 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(read_all(output), "ABC");
  errno = 0;
  EXPECT_EQ(pipeline_input_pipe(p, 0), nullptr) << "a program has run";
  EXPECT_EQ(errno, EINVAL);
  pipeline_free(p);

  p = pipeline_create(0, "test", nullptr);
  errno = 0;
  EXPECT_EQ(pipeline_input_pipe(p, 0), nullptr) << "only with pipes";
  EXPECT_EQ(errno, EINVAL);
  pipeline_free(p);
}

TEST(Pipeline, InputFileNamedByTheCaller) {
  char name[] = "/tmp/kob-pipeline-input-XXXXXX";
  close(mkstemp(name));
  process_pipeline* p = pipeline_create(0, "test", nullptr);
  FILE* input = pipeline_input_file(p, 0, name);
  ASSERT_NE(input, nullptr);
  errno = 0;
  EXPECT_EQ(pipeline_input_file(p, 0, name), nullptr) << "an input is set up already";
  EXPECT_EQ(errno, EINVAL);
  std::fputs("from file", input);
  ASSERT_EQ(run(p, 0, {"cat"}), nullptr);
  FILE* output = pipeline_read_output(p, 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(read_all(output), "from file");
  pipeline_free(p);
  // The caller's file is the caller's: it stays.
  EXPECT_EQ(access(name, F_OK), 0);

  // An input file no program consumed is flushed and closed when the pipeline is freed.
  p = pipeline_create(0, "test", nullptr);
  input = pipeline_input_file(p, 0, name);
  ASSERT_NE(input, nullptr);
  std::fputs("unread", input);
  pipeline_free(p);
  FILE* check = std::fopen(name, "r");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(read_all(check), "unread");
  std::fclose(check);
  unlink(name);
}

TEST(Pipeline, NothingToRead) {
  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  EXPECT_EQ(pipeline_read_output(p, 0), nullptr) << "standard input is not an output";
  EXPECT_EQ(pipeline_read_err(p, 0), nullptr);
  ASSERT_EQ(run(p, PEX_LAST_PROGRAM, {"true"}), nullptr);
  EXPECT_EQ(pipeline_read_output(p, 0), nullptr) << "the last program wrote to stdout";
  pipeline_free(p);
}

TEST(Pipeline, EnvironmentIsTheGivenOne) {
  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  args env = {"KOB_PIPELINE_TEST=42"};
  args argv = {"env"};
  int error_number;
  ASSERT_EQ(pipeline_run_in_env(p, 0, "/usr/bin/env", argv.get(), env.get(), nullptr, nullptr,
                                &error_number),
            nullptr);
  FILE* output = pipeline_read_output(p, 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(read_all(output), "KOB_PIPELINE_TEST=42\n");
  pipeline_free(p);
}

// The child runs in the directory given for its run, finds a relative program name there,
// and the pipeline's own output file stays relative to the caller; a directory that cannot
// be entered fails the run with chdir's error.
TEST(Pipeline, WorkingDirectoryPerRun) {
  char dir_template[] = "/tmp/kob-pipeline-dir-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::string dir = dir_template;
  std::string script = dir + "/where";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("#!/bin/sh\npwd\n", f);
  std::fclose(f);
  chmod(script.c_str(), 0755);

  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  args argv = {"./where"};
  int error_number;
  ASSERT_EQ(pipeline_run_in_dir(p, 0, "./where", argv.get(), nullptr, dir.c_str(), nullptr, nullptr,
                                &error_number),
            nullptr);
  FILE* output = pipeline_read_output(p, 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(read_all(output), dir + "\n");
  pipeline_free(p);

  // Another run of the same pipeline without a directory stays where the caller is.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  p = pipeline_create(PEX_PIPES, "test", nullptr);
  args pwd = {"/bin/pwd"};
  ASSERT_EQ(pipeline_run_in_dir(p, 0, "/bin/pwd", pwd.get(), nullptr, nullptr, nullptr, nullptr,
                                &error_number),
            nullptr);
  output = pipeline_read_output(p, 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(read_all(output), std::string(here) + "\n");
  pipeline_free(p);

  p = pipeline_create(PEX_PIPES, "test", nullptr);
  std::string missing = dir + "/missing";
  const char* message = pipeline_run_in_dir(p, PEX_LAST_PROGRAM, "/bin/pwd", pwd.get(), nullptr,
                                            missing.c_str(), "/dev/null", nullptr, &error_number);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(error_number, ENOENT);
  pipeline_free(p);

  std::remove(script.c_str());
  rmdir(dir.c_str());
}

// The child gets its pipe ends on 0, 1 and 2 only: not the read end of its own standard-error
// pipe, nor that of its output pipe, which the caller holds.
TEST(Pipeline, ChildHoldsNoOtherPipeEnd) {
  // Keeps the pipeline's descriptors clear of 3, the number ls gives its own directory.
  int placeholders[3];
  for (int& fd : placeholders)
    fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  ASSERT_EQ(run(p, PEX_STDERR_TO_PIPE, {"ls", "/proc/self/fd"}), nullptr);
  std::set<int> held = {p->next_input, p->stderr_pipe};
  FILE* output = pipeline_read_output(p, 0);
  ASSERT_NE(output, nullptr);
  std::string listing = read_all(output);
  std::set<int> listed;
  for (size_t at = 0; at < listing.size();) {
    size_t end = listing.find('\n', at);
    listed.insert(std::atoi(listing.substr(at, end - at).c_str()));
    at = end == std::string::npos ? listing.size() : end + 1;
  }
  for (int fd : held)
    EXPECT_EQ(listed.count(fd), 0u) << "descriptor " << fd << " leaked into the child:\n"
                                    << listing;
  pipeline_free(p);
  for (int fd : placeholders)
    close(fd);
}

// The run's own failures, with the error number that goes with each.
TEST(Pipeline, RunFailures) {
  struct {
    int pipeline_flags;
    int run_flags;
    const char* program;
    const char* out;
    const char* err;
    const char* message;
    int error_number;
  } cases[] = {
      {0, 0, "/no/such/program", nullptr, nullptr, "posix_spawn", ENOENT},
      {0, PEX_SEARCH_PATH, "kob-no-such-program", nullptr, nullptr, "posix_spawnp", ENOENT},
      {0, PEX_LAST_PROGRAM, "true", "/no/such/dir/out", nullptr, "open temporary output file",
       ENOENT},
      {0, PEX_LAST_PROGRAM, "true", nullptr, "/no/such/dir/err", "open error file", ENOENT},
      {0, PEX_LAST_PROGRAM | PEX_STDERR_TO_PIPE, "true", nullptr, "/dev/null",
       "both ERRNAME and PEX_STDERR_TO_PIPE specified.", 0},
      // A name suffix needs a temporary base to be added to.
      {0, PEX_LAST_PROGRAM | PEX_NAME_SUFFIX, "true", ".o", nullptr, "open temporary output file",
       ENOENT},
  };
  for (const auto& c : cases) {
    std::set<int> before = open_descriptors();
    process_pipeline* p = pipeline_create(c.pipeline_flags, "test", nullptr);
    args argv = {c.program};
    int error_number = -1;
    const char* message =
        pipeline_run(p, c.run_flags, c.program, argv.get(), c.out, c.err, &error_number);
    EXPECT_STREQ(message, c.message) << c.program;
    EXPECT_EQ(error_number, c.error_number) << c.message;
    EXPECT_EQ(p->child_count, 0) << c.message;
    pipeline_free(p);
    EXPECT_EQ(open_descriptors(), before) << "descriptors left open after " << c.message;
  }

  // After the last program, and in the middle of a standard-error pipe.
  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  int error_number = -1;
  ASSERT_EQ(run(p, PEX_LAST_PROGRAM, {"true"}), nullptr);
  EXPECT_STREQ(run(p, 0, {"true"}, nullptr, nullptr, &error_number), "pipeline already complete");
  EXPECT_EQ(error_number, 0);
  pipeline_free(p);
  p = pipeline_create(PEX_PIPES, "test", nullptr);
  ASSERT_EQ(run(p, PEX_STDERR_TO_PIPE, {"true"}), nullptr);
  EXPECT_STREQ(run(p, PEX_LAST_PROGRAM, {"true"}, nullptr, nullptr, &error_number),
               "PEX_STDERR_TO_PIPE used in the middle of pipeline");
  EXPECT_EQ(error_number, 0);
  pipeline_free(p);
}

// Fakes over the POSIX table: a pipe that fails from its second call on, and a wait that
// reaps the child but reports failure.
int pipe_calls = 0;
int failing_second_pipe(process_pipeline* p, int* fds, int binary) {
  if (++pipe_calls > 1) {
    errno = EMFILE;
    return -1;
  }
  return posix_pipeline_ops.pipe(p, fds, binary);
}
int failing_wait(process_pipeline* p, int pid, int* status, pipeline_times* times, int done,
                 const char** message, int* error_number) {
  posix_pipeline_ops.wait(p, pid, status, times, done, message, error_number);
  *message = "wait";
  *error_number = ECHILD;
  return -1;
}

// A failed run closes the descriptors it took; the pipeline must then not close any of them
// again when freed (by then the number may belong to someone else).
TEST(Pipeline, FailedRunDoesNotCloseADescriptorTwice) {
  pipeline_ops ops = posix_pipeline_ops;
  ops.pipe = failing_second_pipe;
  pipe_calls = 0;
  process_pipeline* p = pipeline_create(PEX_PIPES, "test", nullptr);
  p->ops = &ops;
  ASSERT_EQ(run(p, 0, {"true"}), nullptr);
  int error_number;
  EXPECT_STREQ(run(p, 0, {"cat"}, nullptr, nullptr, &error_number), "pipe");
  EXPECT_EQ(error_number, EMFILE);
  // Takes the lowest free number, most likely the one just closed.
  int sentinel = open("/dev/null", O_RDONLY);
  ASSERT_GE(sentinel, 0);
  pipeline_free(p);
  EXPECT_NE(fcntl(sentinel, F_GETFD), -1) << "pipeline_free closed a descriptor it no longer had";
  close(sentinel);
}

TEST(Pipeline, WaitFailureIsReported) {
  pipeline_ops ops = posix_pipeline_ops;
  ops.wait = failing_wait;
  process_pipeline* p = pipeline_create(0, "test", nullptr);
  p->ops = &ops;
  ASSERT_EQ(run(p, 0, {"true"}), nullptr);
  // The next program reads the first one's temporary file, so waits for it first.
  int error_number;
  EXPECT_STREQ(run(p, PEX_LAST_PROGRAM, {"cat"}, nullptr, nullptr, &error_number), "wait");
  EXPECT_EQ(error_number, ECHILD);
  pipeline_free(p);

  p = pipeline_create(0, "test", nullptr);
  p->ops = &ops;
  ASSERT_EQ(run(p, PEX_LAST_PROGRAM, {"true"}), nullptr);
  int status;
  EXPECT_EQ(pipeline_get_status(p, 1, &status), 0);
  pipeline_free(p);
}

} // namespace
