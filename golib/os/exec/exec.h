// Go's os/exec: commands found on PATH (never relative to the current directory), started
// through libutil's process pipelines with a directory, an environment and standard streams
// that are passed through, captured or fed, and waited for with Go's exit texts ("exit status
// 3", "signal: killed").
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/os.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct process_pipeline;

namespace golib::exec {

extern const error ErrNotFound; // "executable file not found in $PATH"
// "cannot run executable found relative to current directory"
extern const error ErrDot;

// "exec: \"name\": cause".
// Go's exec.Error (the C++ name cannot be the name of its own Error method).
class ExecError final : public ErrorValue {
public:
  ExecError(std::string name, error err) : Name(std::move(name)), Err(std::move(err)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*exec.Error"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Name;
  error Err;
};

// Looks file up in the directories of $PATH ("" and "." are the current directory); a name
// holding "/" is taken as it stands. A match relative to the current directory is refused
// with ErrDot (the relative path is still given). Fails with ErrNotFound when nothing fits.
Result<std::string> LookPath(std::string_view file);

// How a child ended: its wait status.
class ProcessState {
public:
  explicit ProcessState(int status) : status_(status) {}
  bool Exited() const;
  // The exit status, or -1 when the child was killed by a signal.
  int ExitCode() const;
  bool Success() const { return ExitCode() == 0; }
  // "exit status N", "signal: killed", with " (core dumped)" when there was one.
  std::string String() const;
  int Sys() const { return status_; }

private:
  int status_;
};

// A child that did not succeed. Stderr holds its standard error when Output captured it.
class ExitError final : public ErrorValue {
public:
  explicit ExitError(ProcessState state, std::string stderr_text = "")
      : State(state), Stderr(std::move(stderr_text)) {}
  std::string Error() const override { return State.String(); }
  std::string_view TypeName() const override { return "*exec.ExitError"; }
  int ExitCode() const { return State.ExitCode(); }
  ProcessState State;
  std::string Stderr;
};

class Cmd {
public:
  Cmd() = default;
  Cmd(const Cmd&) = delete;
  Cmd& operator=(const Cmd&) = delete;
  // A command started and not waited for is killed and waited for.
  ~Cmd();

  std::string Path;
  std::vector<std::string> Args; // Args[0] is the name the child sees
  // The child's environment; absent: this process's.
  std::optional<std::vector<std::string>> Env;
  std::string Dir; // empty: this process's directory
  // Absent streams are the null device. An os::File for descriptor 0 (Stdin), 1 or 2 is
  // passed through; anything else is fed or captured through a pipe. The same writer for
  // Stdout and Stderr gets both streams through one pipe, in the order they were written.
  io::Reader* Stdin = nullptr;
  io::Writer* Stdout = nullptr;
  io::Writer* Stderr = nullptr;
  // The LookPath failure of Command, returned by Start.
  error Err;
  // Set by Start.
  std::shared_ptr<os::Process> Process;
  // Set by Wait.
  std::optional<exec::ProcessState> ProcessState;

  error Start();
  // Waits for the child and for the copying of its streams; an ExitError when it did not
  // succeed.
  error Wait();
  error Run();
  // Runs the command and gives its standard output; its standard error, unless Stderr is
  // set, is kept in the ExitError.
  Result<std::string> Output();
  // Runs the command and gives its standard output and error together.
  Result<std::string> CombinedOutput();
  // The command line, words joined by blanks.
  std::string String() const;

private:
  process_pipeline* pipeline_ = nullptr;
  std::vector<std::thread> copiers_;
  std::vector<error> copy_errors_;
  bool waited_ = false;
};

// A command to run name with args; a name without "/" is looked up with LookPath.
std::unique_ptr<Cmd> Command(std::string_view name, std::vector<std::string> args = {});

} // namespace golib::exec
