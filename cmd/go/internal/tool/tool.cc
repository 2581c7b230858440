// go tool [-n] command [args...].
#include "cmd/go/internal/tool/tool.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/os/exec/exec.h"
#include "golib/os/signal/signal.h"
#include "golib/runtime/proc.h"
#include "golib/sort/sort.h"
#include "golib/strings/strings.h"

#include <memory>

namespace tool {

namespace {

namespace os = golib::os;
namespace exec = golib::exec;
namespace strings = golib::strings;
using golib::error;

// The compiler-driver toolchain keeps other programs in its tool directory; only these are
// go tools.
bool isKobgoTool(std::string_view name) {
  for (std::string_view t : {"cgo", "fix", "cover", "godoc", "vet"})
    if (name == t)
      return true;
  return false;
}

bool kobgoToolchain() {
  // Before a build initialises the toolchain, the build context names it.
  const std::string& name =
      cfg::BuildToolchainName.empty() ? cfg::BuildContext.Compiler : cfg::BuildToolchainName;
  return name == "kobgo";
}

template <typename... A> void exit2(std::string_view format, const A&... a) {
  golib::fmt::Fprintf(os::Stderr(), format, a...);
  base::SetExitStatus(2);
}

void listTools() {
  if (auto [f, err] = os::Open(base::ToolDir); err)
    return exit2("go: no tool directory: %s\n", err);
  auto [entries, err] = os::ReadDir(base::ToolDir);
  if (err)
    return exit2("go: can't read tool directory: %s\n", err);
  std::vector<std::string> names;
  for (const os::DirEntry& e : entries)
    names.push_back(e.Name());
  golib::sort::Strings(names);
  for (std::string name : names) {
    // One presentation whatever the file system's case.
    name = strings::ToLower(name);
    if (base::ToolIsWindows && strings::HasSuffix(name, base::ToolWindowsExtension))
      name.resize(name.size() - base::ToolWindowsExtension.size());
    if (kobgoToolchain() && !isKobgoTool(name))
      continue;
    golib::fmt::Fprintf(os::Stdout(), "%s\n", name);
  }
}

bool validToolName(std::string_view name) {
  if (name.empty())
    return false;
  for (char c : name)
    if (!(('a' <= c && c <= 'z') || ('0' <= c && c <= '9') || c == '_'))
      return false;
  return true;
}

// Starts the tool and waits for it; every signal that reaches the go command meanwhile is
// sent on to the tool. The subscription comes first, so that a signal sent as soon as the
// tool runs waits in the channel instead of ending the go command.
error runWithSignals(exec::Cmd& cmd) {
  auto sigs = golib::MakeChan<os::Signal>(100);
  golib::signal::Notify(sigs);
  if (error err = cmd.Start()) {
    golib::signal::Stop(sigs);
    sigs.Close();
    return err;
  }
  std::shared_ptr<os::Process> proc = cmd.Process;
  golib::Go([sigs, proc] {
    for (os::Signal sig : sigs)
      (void)proc->Signal(sig);
  });
  error err = cmd.Wait();
  golib::signal::Stop(sigs);
  sigs.Close();
  return err;
}

void runTool(golib::context::Context, base::Command&, std::vector<std::string> args) {
  if (args.empty())
    return listTools();
  const std::string toolName = args[0];
  if (!validToolName(toolName))
    return exit2("go: bad tool name %q\n", toolName);
  // The tool sees its own path as its name, in case it runs itself again.
  args[0] = base::Tool(toolName);
  if (cfg::BuildN) {
    golib::fmt::Fprintf(os::Stdout(), "%s\n", strings::Join(args, " "));
    return;
  }
  auto cmd = std::make_unique<exec::Cmd>();
  cmd->Path = args[0];
  cmd->Args = args;
  cmd->Stdin = &os::Stdin();
  cmd->Stdout = &os::Stdout();
  cmd->Stderr = &os::Stderr();
  if (error err = runWithSignals(*cmd)) {
    // A tool that ran and exited has said what it wanted to say.
    std::shared_ptr<const exec::ExitError> exit;
    if (!golib::errors::As(err, &exit) || !exit->State.Exited() || cfg::BuildX)
      golib::fmt::Fprintf(os::Stderr(), "go tool %s: %s\n", toolName, err);
    base::SetExitStatus(1);
  }
}

} // namespace

base::Command CmdTool("go tool [-n] command [args...]", "run specified go tool",
                      "\nTool runs the go tool command identified by the arguments.\n"
                      "With no arguments it prints the list of known tools.\n\n"
                      "The -n flag causes tool to print the command that would be\n"
                      "executed but not execute it.\n\n"
                      "For more about each tool command, see 'go doc cmd/<command>'.\n");

void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdTool.Run = runTool;
  CmdTool.Flag.BoolVar(&cfg::BuildN, "n", false, "");
}

} // namespace tool
