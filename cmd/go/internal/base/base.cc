// The command node, the exit status and its handlers, interrupts and the process helpers.
#include "cmd/go/internal/base/base.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/trace/trace.h"
#include "cmd/internal/quoted/quoted.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/os/signal/signal.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

namespace base {

namespace os = golib::os;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using golib::error;

Command Go("go", "", "Go is a tool for managing Go source code.");
std::function<void()> Usage;

std::string Command::LongName() const {
  std::string_view name = UsageLine;
  if (size_t i = name.find(" ["); i != std::string_view::npos)
    name = name.substr(0, i);
  if (name == "go")
    return "";
  return std::string(strings::TrimPrefix(name, "go "));
}

std::string Command::Name() const {
  std::string name = LongName();
  if (size_t i = name.rfind(' '); i != std::string::npos)
    name.erase(0, i + 1);
  return name;
}

void Command::Usage() {
  golib::fmt::Fprintf(os::Stderr(), "usage: %s\n", UsageLine);
  golib::fmt::Fprintf(os::Stderr(), "Run 'go help %s' for details.\n", LongName());
  SetExitStatus(2);
  Exit();
}

void Command::Describe(golib::reflect::Record<Command>& r) {
  r.Field("UsageLine", &Command::UsageLine);
  r.Field("Short", &Command::Short);
  r.Field("Long", &Command::Long);
  r.Field("Commands", &Command::Commands);
  r.Method("Runnable", &Command::Runnable);
  r.Method("LongName", &Command::LongName);
  r.Method("Name", &Command::Name);
}

namespace {

std::mutex exitMutex;
int exitStatus = 0;
std::vector<std::function<void()>> atExitFuncs;
std::atomic<int> dyingOf{0}; // the signal the command is dying of (CleanUpOnSignals)

} // namespace

void SetExitStatus(int n) {
  std::lock_guard lock(exitMutex);
  if (exitStatus < n)
    exitStatus = n;
}

int GetExitStatus() {
  std::lock_guard lock(exitMutex);
  return exitStatus;
}

void AtExit(std::function<void()> f) {
  std::lock_guard lock(exitMutex);
  atExitFuncs.push_back(std::move(f));
}

namespace {

// Ends the process after the exit functions: with the exit status, or, given a signal,
// dying of that signal with its default action.
[[noreturn]] void exitAfterFuncs(int sig) {
  // Build workers can meet the same fatal error at once. Only the first caller runs the
  // exit functions and ends the process; another thread waits here for that end, since two
  // threads running exit at once would tear the process's state down twice. The first
  // caller's own exit functions may still call Exit: that goes straight to the end.
  static std::atomic<std::thread::id> exiting{};
  std::thread::id none{}, self = std::this_thread::get_id();
  if (!exiting.compare_exchange_strong(none, self)) {
    if (none == self)
      os::Exit(GetExitStatus());
    for (;;)
      std::this_thread::sleep_for(std::chrono::hours(1));
  }
  std::vector<std::function<void()>> funcs;
  {
    std::lock_guard lock(exitMutex);
    funcs.swap(atExitFuncs);
  }
  for (auto& f : funcs)
    f();
  // A thread that ends the command while it dies of a signal ends it the same way.
  if (sig == 0)
    sig = dyingOf;
  // Output that never reached standard output (a full device, a closed descriptor) is an
  // error, whatever the command made of its own writes.
  if (sig == 0)
    if (golib::error err = os::StdoutError()) {
      golib::fmt::Fprintf(os::Stderr(), "go: %v\n", err);
      SetExitStatus(1);
    }
  if (sig != 0) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    os::Exit(128 + sig);
  }
  os::Exit(GetExitStatus());
}

} // namespace

void Exit() {
  exitAfterFuncs(0);
}

void ErrorfText(const std::string& message) {
  std::string line = message;
  if (line.empty() || line.back() != '\n')
    line += '\n';
  golib::io::WriteString(os::Stderr(), line);
  SetExitStatus(1);
}

void ExitIfErrors() {
  if (GetExitStatus() != 0)
    Exit();
}

namespace {

std::once_flag interruptedOnce, interruptedCloseOnce, sigOnce, cleanupOnce;
golib::Chan<bool>* interrupted;
// Set once StartSigHandlers ran: the command outlives an interrupt (meant for a child).
std::atomic<bool> outlivesInterrupt{false};

void closeInterrupted() {
  golib::Chan<bool> done = Interrupted();
  std::call_once(interruptedCloseOnce, [&done] { done.Close(); });
}

std::mutex childMutex;
std::condition_variable childEnded;
std::set<std::shared_ptr<os::Process>> children;

// The children are told first and given a moment to end (their tools may clean up too);
// then the exit functions remove what the command made, and the signal ends the process.
[[noreturn]] void dieOf(os::Signal sig) {
  const int n = sig.Number();
  dyingOf = n;
  closeInterrupted(); // no new work is started
  std::unique_lock lock(childMutex);
  for (const auto& p : children)
    (void)p->Signal(sig);
  childEnded.wait_for(lock, std::chrono::seconds(5), [] { return children.empty(); });
  lock.unlock();
  exitAfterFuncs(n);
}

} // namespace

const golib::Chan<bool>& Interrupted() {
  std::call_once(interruptedOnce,
                 [] { interrupted = new golib::Chan<bool>(golib::MakeChan<bool>()); });
  return *interrupted;
}

void StartSigHandlers() {
  std::call_once(sigOnce, [] {
    outlivesInterrupt = true;
    auto sig = golib::MakeChan<os::Signal>(1);
    golib::signal::Notify(sig, {os::Interrupt, os::Signal{3}});
    golib::Go([sig] {
      sig.Recv();
      closeInterrupted();
    });
  });
}

golib::context::Context MaybeStartTrace(golib::context::Context ctx) {
  static std::atomic<bool> started{false};
  if (cfg::DebugTrace.empty() || started.exchange(true))
    return ctx;
  trace::StartResult t = trace::Start(ctx, cfg::DebugTrace);
  if (t.err)
    Fatalf("failed to start trace: %v", t.err);
  AtExit([close = t.close] {
    if (error err = close())
      Fatalf("failed to stop trace: %v", err);
  });
  return t.ctx;
}

void CleanUpOnSignals() {
  std::call_once(cleanupOnce, [] {
    auto sig = golib::MakeChan<os::Signal>(2);
    golib::signal::Notify(sig, {os::Interrupt, os::Signal{15}});
    golib::Go([sig] {
      for (;;) {
        auto [s, ok] = sig.RecvOK();
        if (!ok)
          return;
        if (s.Number() == os::Interrupt.Number() && outlivesInterrupt)
          continue; // StartSigHandlers' watcher stops the work; the exit path cleans up
        dieOf(s);
      }
    });
  });
}

void ChildStarted(const std::shared_ptr<os::Process>& p) {
  if (!p)
    return;
  std::lock_guard lock(childMutex);
  children.insert(p);
  if (int n = dyingOf)
    (void)p->Signal(os::Signal{n});
}

void ChildEnded(const std::shared_ptr<os::Process>& p) {
  std::lock_guard lock(childMutex);
  children.erase(p);
  childEnded.notify_all();
}

std::string ToolGOOS = "linux", ToolGOARCH = "ppc64le";
bool ToolIsWindows = false;
// The tool directory of the Go root, fixed once the configuration is known (main).
std::string ToolDir;

std::string Tool(std::string_view toolName) {
  std::string path = filepath::Join({ToolDir, toolName});
  if (ToolIsWindows)
    path += ToolWindowsExtension;
  if (cfg::BuildToolexec.empty()) {
    if (auto [fi, err] = os::Stat(path); err) {
      golib::fmt::Fprintf(os::Stderr(), "go: no such tool %q\n", std::string(toolName));
      SetExitStatus(2);
      Exit();
    }
  }
  return path;
}

namespace {

void runCommand(const std::vector<std::string>& cmdline, bool withStdin) {
  if (cmdline.empty())
    return;
  auto cmd = golib::exec::Command(cmdline[0],
                                  std::vector<std::string>(cmdline.begin() + 1, cmdline.end()));
  cmd->Stdout = &os::Stdout();
  cmd->Stderr = &os::Stderr();
  if (withStdin) {
    cmd->Stdin = &os::Stdin();
    cmd->Env = cfg::OrigEnv;
    StartSigHandlers();
  }
  error err = cmd->Start();
  if (!err) {
    ChildStarted(cmd->Process);
    err = cmd->Wait();
    ChildEnded(cmd->Process);
  }
  if (err)
    Errorf("%v", err);
}

} // namespace

void Run(const std::vector<std::string>& cmdline) {
  if (cfg::BuildN || cfg::BuildX) {
    golib::fmt::Fprintf(os::Stdout(), "%s\n", strings::Join(cmdline, " "));
    if (cfg::BuildN)
      return;
  }
  runCommand(cmdline, false);
}

void RunStdin(const std::vector<std::string>& cmdline) {
  runCommand(cmdline, true);
}

std::string Cwd() {
  static const std::string cwd = [] {
    auto [dir, err] = os::Getwd();
    if (err)
      Fatalf("cannot determine current directory: %v", err);
    return dir;
  }();
  return cwd;
}

std::string ShortPath(std::string_view path) {
  if (auto [rel, err] = filepath::Rel(Cwd(), path); !err && rel.size() < path.size())
    return rel;
  return std::string(path);
}

std::vector<std::string> RelPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& p : paths)
    out.push_back(ShortPath(p));
  return out;
}

bool IsTestFile(std::string_view file) {
  return strings::HasSuffix(file, "_test.go");
}

std::vector<std::string> AppendPWD(std::vector<std::string> base, std::string_view dir) {
  base.push_back("PWD=" + std::string(dir));
  return base;
}

error StringsFlag::Set(std::string_view text) {
  auto [fields, err] = quoted::Split(text);
  if (err)
    return err;
  *v_ = std::move(fields);
  return nullptr;
}

namespace {

// A string flag that also records that it was given a non-empty value.
class explicitStringFlag final : public golib::flag::Value {
public:
  explicitStringFlag(std::string* value, bool* explicit_) : value_(value), explicit_(explicit_) {}
  std::string String() const override { return value_ ? *value_ : ""; }
  error Set(std::string_view v) override {
    *value_ = std::string(v);
    if (!v.empty())
      *explicit_ = true;
    return nullptr;
  }

private:
  std::string* value_;
  bool* explicit_;
};

} // namespace

void AddBuildFlagsNX(golib::flag::FlagSet& flags) {
  flags.BoolVar(&cfg::BuildN, "n", false, "");
  flags.BoolVar(&cfg::BuildX, "x", false, "");
}

void AddModFlag(golib::flag::FlagSet& flags) {
  // The flag set refers to the value for the life of the process.
  static std::vector<std::unique_ptr<explicitStringFlag>> values;
  values.push_back(std::make_unique<explicitStringFlag>(&cfg::BuildMod, &cfg::BuildModExplicit));
  flags.Var(values.back().get(), "mod", "");
}

void AddModCommonFlags(golib::flag::FlagSet& flags) {
  flags.BoolVar(&cfg::ModCacheRW, "modcacherw", false, "");
  flags.StringVar(&cfg::ModFile, "modfile", "", "");
  flags.StringVar(&fsys::OverlayFile, "overlay", "", "");
}

} // namespace base
