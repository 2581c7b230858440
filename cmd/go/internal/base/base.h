// The spine of the go command: the Command node of the command tree, the process-wide exit
// status with its exit handlers, error reporting, interrupt handling, GOFLAGS, the flag
// helpers every command shares, and small process helpers (running a tool, the current
// directory, short paths).
#pragma once

#include "golib/context/context.h"
#include "golib/errors/errors.h"
#include "golib/flag/flag.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/reflect/reflect.h"
#include "golib/runtime/chan.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// One node of the command tree: a command when it has a run function, a help topic when it
// has none, a parent command when it has sub-commands.
struct Command {
  static constexpr std::string_view GoType = "*base.Command";

  Command() = default;
  Command(std::string usageLine, std::string short_text, std::string long_text)
      : UsageLine(std::move(usageLine)), Short(std::move(short_text)), Long(std::move(long_text)) {}

  std::function<void(golib::context::Context, Command&, std::vector<std::string>)> Run;
  std::string UsageLine, Short, Long;
  golib::flag::FlagSet Flag{"", golib::flag::ErrorHandling::ExitOnError};
  bool CustomFlags = false;
  std::vector<Command*> Commands;

  // The command path without "go " ("mod tidy"); "" for the root.
  std::string LongName() const;
  // The last word of LongName ("tidy").
  std::string Name() const;
  // The usage line and the help hint on standard error, then exit status 2.
  [[noreturn]] void Usage();
  bool Runnable() const { return static_cast<bool>(Run); }

  static void Describe(golib::reflect::Record<Command>& r);
};

// The root of the tree ("go"); main fills in its commands.
extern Command Go;
// A usage error of the whole tool; main points it at the tool's usage.
extern std::function<void()> Usage;

void SetExitStatus(int n);
int GetExitStatus();
void AtExit(std::function<void()> f);
// Runs the exit handlers in registration order, then ends the process with the status.
[[noreturn]] void Exit();
// The message on standard error (a newline added when missing), exit status 1.
void ErrorfText(const std::string& message);
template <typename... A> void Errorf(std::string_view format, const A&... a) {
  ErrorfText(golib::fmt::Sprintf(format, a...));
}
template <typename... A> [[noreturn]] void Fatalf(std::string_view format, const A&... a) {
  ErrorfText(golib::fmt::Sprintf(format, a...));
  Exit();
}
void ExitIfErrors();

// Closed on the first interrupt or quit signal once StartSigHandlers ran.
const golib::Chan<bool>& Interrupted();
void StartSigHandlers();
// With -debug-trace (cfg::DebugTrace) set, starts the execution trace into that file and
// registers its end as an exit function; ctx unchanged otherwise. Failures are fatal.
golib::context::Context MaybeStartTrace(golib::context::Context ctx);
// For a command that makes files to remove at exit (the builder's work directory): on
// SIGINT (unless StartSigHandlers ran) and SIGTERM, the running children get the signal,
// the exit functions run, and the command dies of the signal.
void CleanUpOnSignals();
// The children that such a signal is passed to, from their start to their end.
void ChildStarted(const std::shared_ptr<golib::os::Process>& p);
void ChildEnded(const std::shared_ptr<golib::os::Process>& p);

// The directory of the Go tools and the target they run on.
extern std::string ToolDir, ToolGOOS, ToolGOARCH;
extern bool ToolIsWindows;
inline constexpr std::string_view ToolWindowsExtension = ".exe";
// The path of a tool; a missing one ends the run with status 2 unless -toolexec is set.
std::string Tool(std::string_view toolName);
// Runs a command line (printed first with -n or -x; -n stops there); failures go to Errorf.
void Run(const std::vector<std::string>& cmdline);
// Runs a command line with the go command's standard streams and start-up environment.
void RunStdin(const std::vector<std::string>& cmdline);

std::string Cwd();
std::string ShortPath(std::string_view path);
std::vector<std::string> RelPaths(const std::vector<std::string>& paths);
bool IsTestFile(std::string_view file);
std::vector<std::string> AppendPWD(std::vector<std::string> base, std::string_view dir);

// A list of strings split with quoted.Split; "<StringsFlag>" as text.
class StringsFlag final : public golib::flag::Value {
public:
  explicit StringsFlag(std::vector<std::string>* v) : v_(v) {}
  std::string String() const override { return "<StringsFlag>"; }
  golib::error Set(std::string_view text) override;

private:
  std::vector<std::string>* v_;
};

void AddBuildFlagsNX(golib::flag::FlagSet& flags);
void AddModFlag(golib::flag::FlagSet& flags);
void AddModCommonFlags(golib::flag::FlagSet& flags);

// $GOFLAGS, split at white space and checked against the flags of the whole tree once.
void InitGOFLAGS();
const std::vector<std::string>& GOFLAGS();
bool InGOFLAGS(std::string_view flag);
// Applies $GOFLAGS to one command's flags, skipping flags it does not define.
void SetFromGOFLAGS(golib::flag::FlagSet& flags);

} // namespace base
