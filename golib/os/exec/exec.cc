// Commands over libutil's process pipelines: one pipeline of one stage per command. Streams
// that are not passed through are copied by one thread each, so that a child writing much to
// both streams while its input is fed never waits on us.
#include "golib/os/exec/exec.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strconv/strconv.h"
#include "golib/syscall/syscall.h"
#include "libutil/pipeline.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace golib::exec {

const error ErrNotFound = errors::New("executable file not found in $PATH");
const error ErrDot = errors::New("cannot run executable found relative to current directory");

std::string ExecError::Error() const {
  return "exec: " + strconv::Quote(Name) + ": " + Err.Error();
}

namespace {

// Null means that file exists, is no directory and may be executed. AT_EACCESS asks with the
// effective user and group IDs, the ones the kernel uses for exec.
error FindExecutable(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) < 0)
    return syscall::MakeErrno(errno);
  if (S_ISDIR(st.st_mode))
    return syscall::MakeErrno(EISDIR);
  if (::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) < 0)
    return syscall::MakeErrno(errno);
  return nullptr;
}

// Writes all of data to fd; false on a failure (errno set).
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Feeds the child's input from r. SIGPIPE is blocked in this thread, so a child that stops
// reading gives EPIPE here instead of ending this process; that EPIPE is not an error.
error FeedInput(io::Reader* r, FILE* stream) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  int fd = fileno(stream);
  error result;
  char buffer[32 * 1024];
  for (;;) {
    auto [n, err] = r->Read(std::span<char>(buffer, sizeof buffer));
    if (n > 0 && !WriteAll(fd, buffer, n)) {
      if (errno == EPIPE) {
        // The failed write left SIGPIPE pending on this thread; a zero timeout takes it off
        // without waiting.
        struct timespec zero = {0, 0};
        sigtimedwait(&pipe_signal, nullptr, &zero);
      } else {
        result = MakeError<os::PathError>("write", "|1", syscall::MakeErrno(errno));
      }
      break;
    }
    if (err) {
      if (err != io::ErrEOF)
        result = err;
      break;
    }
  }
  // Closing is what gives the child its end of input; a child that reads to the end would
  // otherwise never finish, and Wait would hang.
  std::fclose(stream);
  return result;
}

// Copies what the child writes on fd into w until the child closes it.
error DrainOutput(int fd, io::Writer* w) {
  char buffer[32 * 1024];
  error result;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    // A count of 0 comes once no process holds the write end, so a grandchild that inherited it
    // keeps this loop, and the join in Wait, going after the child has ended.
    if (n <= 0) {
      if (n < 0)
        result = MakeError<os::PathError>("read", "|0", syscall::MakeErrno(errno));
      return result;
    }
    // After a failed write the rest is still read, so the child is never blocked.
    if (!result)
      if (auto [written, err] = w->Write(std::string_view(buffer, static_cast<size_t>(n))); err)
        result = err;
  }
}

// Gives the descriptor of whatever os::File it gets, not just of one that is passed through. Start
// decides: a file on descriptor 5 gives 5 and is still copied through a pipe.
int PassedThrough(io::Reader* r) {
  if (auto* f = dynamic_cast<os::File*>(r))
    return f->Fd();
  return -1;
}

int PassedThroughWriter(io::Writer* w) {
  if (auto* f = dynamic_cast<os::File*>(w))
    return f->Fd();
  return -1;
}

// A writer into a string, for Output and CombinedOutput.
class StringWriter final : public io::Writer {
public:
  // No lock is needed: one copier thread fills a StringWriter, even when it takes both streams,
  // and text is read after Wait has joined that thread.
  io::IOResult Write(std::string_view p) override {
    text.append(p);
    return {p.size(), nullptr};
  }
  std::string text;
};

} // namespace

Result<std::string> LookPath(std::string_view file) {
  std::string name(file);
  if (name.find('/') != std::string::npos) {
    if (error err = FindExecutable(name))
      return {"", MakeError<ExecError>(name, err)};
    return {name, nullptr};
  }
  for (std::string dir : filepath::SplitList(os::Getenv("PATH"))) {
    if (dir.empty())
      dir = ".";
    std::string candidate = filepath::Join(dir, name);
    if (FindExecutable(candidate))
      continue;
    // With PATH ":/bin" and a match in the current directory, the empty first entry makes the
    // candidate relative; the search ends here with ErrDot and does not go on to "/bin".
    if (!filepath::IsAbs(candidate))
      return {candidate, MakeError<ExecError>(name, ErrDot)};
    return {candidate, nullptr};
  }
  return {"", MakeError<ExecError>(name, ErrNotFound)};
}

bool ProcessState::Exited() const {
  return WIFEXITED(status_);
}

int ProcessState::ExitCode() const {
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// On Linux a wait status of 768 reads as "exit status 3" and one of 9 as "signal: killed".
std::string ProcessState::String() const {
  if (WIFEXITED(status_))
    return "exit status " + std::to_string(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) {
    std::string text = "signal: " + syscall::Signal(WTERMSIG(status_)).String();
    if (WCOREDUMP(status_))
      text += " (core dumped)";
    return text;
  }
  return "status " + std::to_string(status_);
}

// The copier threads use this object, and destroying a joinable std::thread ends the process, so
// they must be joined first. Wait does that; the kill keeps it from waiting on a child that would
// run on.
Cmd::~Cmd() {
  if (Process && !waited_) {
    Process->Kill();
    Wait();
  }
}

std::string Cmd::String() const {
  std::string text = Path;
  for (size_t i = 1; i < Args.size(); ++i)
    text += " " + Args[i];
  return text;
}

error Cmd::Start() {
  if (Err)
    return Err;
  if (Process)
    return errors::New("exec: already started");
  if (Path.empty())
    return errors::New("exec: no command");
  // A directory that cannot be entered is reported as such, not as a missing program.
  if (!Dir.empty())
    if (auto [info, err] = os::Stat(Dir); err || !info.IsDir())
      return MakeError<os::PathError>("chdir", Dir,
                                      err ? errors::Unwrap(err) : syscall::MakeErrno(ENOTDIR));

  process_pipeline* pipeline = pipeline_create(PEX_PIPES, "exec", nullptr);
  int run_flags = 0;
  const char* output_name = nullptr;
  const char* error_name = nullptr;

  FILE* input = nullptr;
  // Three cases: no reader gives /dev/null, a file on descriptor 0 is inherited with nothing set
  // up, and anything else gets a pipe that FeedInput fills.
  int in_fd = Stdin ? PassedThrough(Stdin) : -1;
  if (!Stdin) {
    FILE* null_input = pipeline_input_file(pipeline, 0, "/dev/null");
    if (null_input == nullptr) {
      int saved = errno;
      pipeline_free(pipeline);
      return MakeError<os::PathError>("open", "/dev/null", syscall::MakeErrno(saved));
    }
  } else if (in_fd != 0) {
    input = pipeline_input_pipe(pipeline, 1);
    if (!input) {
      int saved = errno;
      pipeline_free(pipeline);
      return MakeError<os::SyscallError>("pipe", syscall::MakeErrno(saved));
    }
  }

  // PEX_LAST_PROGRAM keeps the output out of a pipe: it goes to output_name, or to our own
  // standard output if that is null. Without the flag a copier must read the pipe.
  int out_fd = Stdout ? PassedThroughWriter(Stdout) : -1;
  if (!Stdout) {
    run_flags |= PEX_LAST_PROGRAM;
    output_name = "/dev/null";
  } else if (out_fd == 1) {
    run_flags |= PEX_LAST_PROGRAM;
  }
  // Tested before the other cases, so that one writer given for both streams is served by one
  // thread and not written from two at once. CombinedOutput relies on this.
  bool merged = Stderr && Stderr == Stdout;
  int err_fd = Stderr ? PassedThroughWriter(Stderr) : -1;
  if (merged)
    run_flags |= PEX_MERGE_STDERR;
  else if (!Stderr)
    error_name = "/dev/null";
  else if (err_fd != 2)
    run_flags |= PEX_STDERR_TO_PIPE;

  std::vector<std::string> args = Args.empty() ? std::vector<std::string>{Path} : Args;
  // argv points into the strings of args, so args must not change or go away before the run call.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copy;
  std::vector<char*> envp;
  // An Env that is present but empty gives the child an empty environment; for an absent one null
  // is passed and ours is inherited.
  if (Env) {
    env_copy = *Env;
    for (std::string& e : env_copy)
      envp.push_back(e.data());
    envp.push_back(nullptr);
  }

  int error_number = 0;
  const char* message = pipeline_run_in_dir(pipeline, run_flags | PEX_BINARY_IN | PEX_BINARY_OUT,
                                            Path.c_str(), argv.data(), Env ? envp.data() : nullptr,
                                            Dir.empty() ? nullptr : Dir.c_str(), output_name,
                                            error_name, &error_number);
  if (message) {
    if (input)
      std::fclose(input);
    pipeline_free(pipeline);
    return MakeError<os::PathError>(
        "fork/exec", Path, error_number ? syscall::MakeErrno(error_number) : errors::New(message));
  }
  pipeline_ = pipeline;
  // Set only now, so after a failed Start both Wait and the destructor see that there is no child.
  Process = std::make_shared<os::Process>(pipeline->children[0]);

  // Sized before a thread starts and not resized after, so each copier writes its own slot without
  // a lock; Wait reads the slots after the joins.
  copy_errors_.assign(3, nullptr);
  if (input) {
    io::Reader* r = Stdin;
    copiers_.emplace_back([this, r, input] { copy_errors_[0] = FeedInput(r, input); });
  }
  if (!(run_flags & PEX_LAST_PROGRAM)) {
    FILE* output = pipeline_read_output(pipeline, 1);
    io::Writer* w = Stdout;
    int fd = fileno(output);
    copiers_.emplace_back([this, w, fd] { copy_errors_[1] = DrainOutput(fd, w); });
  }
  if (run_flags & PEX_STDERR_TO_PIPE) {
    FILE* errors_stream = pipeline_read_err(pipeline, 1);
    io::Writer* w = Stderr;
    int fd = fileno(errors_stream);
    copiers_.emplace_back([this, w, fd] { copy_errors_[2] = DrainOutput(fd, w); });
  }
  return nullptr;
}

error Cmd::Wait() {
  if (!Process)
    return errors::New("exec: not started");
  if (waited_)
    return errors::New("exec: Wait was already called");
  waited_ = true;
  // Wait without reaping, mark the process done, then reap: a Signal racing with this wait
  // either reaches the child or is refused.
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(Process->Pid), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  Process->SetDone();
  int status = 0;
  bool waited = pipeline_get_status(pipeline_, 1, &status) != 0;
  // The copiers read descriptors that belong to the pipeline, so they are joined before it is
  // freed.
  for (std::thread& t : copiers_)
    t.join();
  copiers_.clear();
  pipeline_free(pipeline_);
  pipeline_ = nullptr;
  if (!waited)
    return MakeError<os::SyscallError>("wait", syscall::MakeErrno(ECHILD));
  ProcessState.emplace(status);
  // A bad exit takes precedence over copying errors, of which just the first is given, in the
  // order input, output, error.
  if (!ProcessState->Success())
    return MakeError<ExitError>(*ProcessState);
  for (const error& e : copy_errors_)
    if (e)
      return e;
  return nullptr;
}

error Cmd::Run() {
  if (error err = Start())
    return err;
  return Wait();
}

Result<std::string> Cmd::Output() {
  if (Stdout)
    return {"", errors::New("exec: Stdout already set")};
  StringWriter out, err_capture;
  Stdout = &out;
  bool capture_errors = !Stderr;
  if (capture_errors)
    Stderr = &err_capture;
  error err = Run();
  // The writers are locals of this call, so the public pointers to them must not outlive it. No
  // copier is left running once Run returns.
  Stdout = nullptr;
  if (capture_errors)
    Stderr = nullptr;
  // The ExitError found is const and shared, so a new one is made to carry the captured text;
  // other errors pass unchanged.
  if (err && capture_errors) {
    std::shared_ptr<const ExitError> exit_error;
    if (errors::As(err, &exit_error))
      err = MakeError<ExitError>(exit_error->State, err_capture.text);
  }
  return {std::move(out.text), err};
}

Result<std::string> Cmd::CombinedOutput() {
  if (Stdout)
    return {"", errors::New("exec: Stdout already set")};
  if (Stderr)
    return {"", errors::New("exec: Stderr already set")};
  StringWriter both;
  Stdout = Stderr = &both;
  error err = Run();
  Stdout = Stderr = nullptr;
  return {std::move(both.text), err};
}

std::unique_ptr<Cmd> Command(std::string_view name, std::vector<std::string> args) {
  auto cmd = std::make_unique<Cmd>();
  cmd->Path = std::string(name);
  // The child sees the name as given: Command("ls") may have "/bin/ls" as Path while Args[0] stays
  // "ls".
  cmd->Args.push_back(std::string(name));
  for (std::string& a : args)
    cmd->Args.push_back(std::move(a));
  if (name.find('/') == std::string_view::npos) {
    auto [found, err] = LookPath(name);
    // With ErrDot a path is given along with the error; Path then names the refused file, and
    // Start still fails with Err.
    if (!found.empty())
      cmd->Path = found;
    cmd->Err = err;
  }
  return cmd;
}

} // namespace golib::exec
