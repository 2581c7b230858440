// The go command: reads the configuration, checks GOPATH and the Go root, finds the command
// (or the nested command, as in go mod tidy) named on the command line, applies $GOFLAGS
// and the command's flags, exports the go environment to child processes, runs the command
// and exits with the recorded status.
#include "cmd/go/commands.h"
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/envcmd/envcmd.h"
#include "cmd/go/internal/help/help.h"
#include "cmd/go/internal/trace/trace.h"
#include "golib/context/context.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <malloc.h>
#include <signal.h>

namespace {

namespace os = golib::os;
namespace filepath = golib::filepath;
namespace strings = golib::strings;

[[noreturn]] void mainUsage() {
  help::PrintUsage(os::Stderr(), base::Go);
  os::Exit(2);
}

// A reader that goes away makes writes fail with EPIPE instead of ending the process. A
// handler rather than ignoring the signal, so that child processes start with the default.
void onSigpipe(int) {}

// GOPATH must not start with "~" or be relative; an inferred relative default is dropped.
void checkGOPATH() {
  std::string gopath = cfg::BuildContext.GOPATH;
  std::string root = os::Getenv("GOROOT");
  if (root.empty())
    root = golib::buildcfg::DefaultGOROOT();
  if (filepath::Clean(gopath) == filepath::Clean(root)) {
    golib::fmt::Fprintf(os::Stderr(), "warning: GOPATH set to GOROOT (%s) has no effect\n", gopath);
    return;
  }
  for (const std::string& p : filepath::SplitList(gopath)) {
    if (p.empty())
      continue;
    if (strings::HasPrefix(p, "~")) {
      golib::fmt::Fprintf(os::Stderr(),
                          "go: GOPATH entry cannot start with shell metacharacter '~': %q\n", p);
      os::Exit(2);
    }
    if (!filepath::IsAbs(p)) {
      if (cfg::Getenv("GOPATH").empty()) {
        cfg::BuildContext.GOPATH.clear();
        return;
      }
      golib::fmt::Fprintf(os::Stderr(),
                          "go: GOPATH entry is relative; must be absolute path: %q.\nFor more "
                          "details see: 'go help gopath'\n",
                          p);
      os::Exit(2);
    }
  }
}

// The toolchain's own settings must make sense before a command runs: GOEXPERIMENT must
// name known experiments.
void checkBuildConfig() {
  if (cfg::ExperimentErr) {
    golib::fmt::Fprintf(os::Stderr(), "go: %v\n", cfg::ExperimentErr);
    os::Exit(2);
  }
}

void invoke(base::Command& cmd, std::vector<std::string> args) {
  if (cfg::CmdName != "env")
    checkBuildConfig();

  cfg::OrigEnv = os::Environ();
  cfg::CmdEnv = envcmd::MkEnv();
  // GOENV=off has no file, so the list holds an empty GOENV; exporting that would make
  // every child go command read the default file, so children keep "off".
  bool envOff = os::Getenv("GOENV") == "off";
  for (const cfg::EnvVar& env : cfg::CmdEnv)
    if (os::Getenv(env.Name) != env.Value && !(envOff && env.Name == "GOENV"))
      (void)os::Setenv(env.Name, env.Value);

  cmd.Flag.Usage = [&cmd] { cmd.Usage(); };
  if (!cmd.CustomFlags) {
    base::SetFromGOFLAGS(cmd.Flag);
    (void)cmd.Flag.Parse(args);
    args = cmd.Flag.Args();
  }
  golib::context::Context ctx = base::MaybeStartTrace(golib::context::Background());
  trace::SpanResult span = trace::StartSpan(ctx, "Running " + cmd.Name() + " command");
  cmd.Run(span.ctx, cmd, std::move(args));
  if (span.span)
    span.span->Done();
  base::Exit();
}

} // namespace

int main(int argc, char** argv) {
  // The loaders allocate on many threads at once, each from an allocator arena of its own,
  // and an arena grows a few pages at a time by default: a system call each time, which
  // stalls every other thread's page faults. Growing by 16 MiB (address space, not memory)
  // spares nearly all of them.
  mallopt(M_TOP_PAD, 16 << 20);
  struct sigaction sa = {};
  sa.sa_handler = onSigpipe;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);

  cfg::Init();
  base::ToolDir =
      filepath::Join({cfg::GOROOT, "pkg/tool", base::ToolGOOS + "_" + base::ToolGOARCH});
  base::Usage = mainUsage;
  base::Go.Commands = gocmd::CommandTable();

  golib::flag::FlagSet global(argc > 0 ? argv[0] : "go", golib::flag::ErrorHandling::ExitOnError);
  global.Usage = [] { base::Usage(); };
  (void)global.Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  std::vector<std::string> args = global.Args();
  if (args.empty())
    base::Usage();

  if ((args[0] == "get" || args[0] == "help") && !help::ModulesEnabled()) {
    for (base::Command*& c : base::Go.Commands)
      if (c->Name() == "get" && c->Runnable())
        c = &gocmd::GopathGet();
  }

  cfg::CmdName = args[0];
  if (args[0] == "help") {
    help::Help(os::Stdout(), std::vector<std::string>(args.begin() + 1, args.end()));
    base::Exit();
  }

  checkGOPATH();
  if (auto [fi, err] = os::Stat(cfg::GOROOT); err || !fi.IsDir()) {
    golib::fmt::Fprintf(os::Stderr(), "go: cannot find GOROOT directory: %v\n", cfg::GOROOT);
    os::Exit(2);
  }

  base::Command* parent = &base::Go;
  while (true) {
    base::Command* found = nullptr;
    for (base::Command* c : parent->Commands) {
      if (c->Name() != args[0])
        continue;
      if (!c->Commands.empty()) {
        found = c;
        break;
      }
      if (c->Runnable()) {
        found = c;
        break;
      }
    }
    if (!found) {
      std::string helpArg;
      if (size_t i = cfg::CmdName.rfind(' '); i != std::string::npos)
        helpArg = " " + cfg::CmdName.substr(0, i);
      golib::fmt::Fprintf(os::Stderr(), "go %s: unknown command\nRun 'go help%s' for usage.\n",
                          cfg::CmdName, helpArg);
      base::SetExitStatus(2);
      base::Exit();
    }
    if (found->Commands.empty()) {
      invoke(*found, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    args.erase(args.begin());
    if (args.empty()) {
      help::PrintUsage(os::Stderr(), *found);
      base::SetExitStatus(2);
      base::Exit();
    }
    if (args[0] == "help") {
      std::vector<std::string> helpArgs = strings::Split(cfg::CmdName, " ");
      helpArgs.insert(helpArgs.end(), args.begin() + 1, args.end());
      help::Help(os::Stdout(), helpArgs);
      base::Exit();
    }
    cfg::CmdName += " " + args[0];
    parent = found;
  }
}
