// The builder of one go command: the action graph it runs, its work directory, and the
// running of tools with the -n and -x echoes.
#pragma once

#include "cmd/go/internal/load/pkg.h"
#include "golib/context/context.h"
#include "golib/errors/errors.h"
#include "golib/reflect/reflect.h"
#include "golib/time/time.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace work {

struct Action;
class Builder;

// The record of an action in the -debug-actiongraph file.
struct actionJSON {
  int ID = 0;
  std::string Mode, Package;
  std::vector<int> Deps;
  bool IgnoreFail = false;
  std::vector<std::string> Args;
  bool Link = false;
  std::string Objdir, Target;
  int Priority = 0;
  bool Failed = false;
  std::string Built;
  bool VetxOnly = false, NeedVet = false, NeedBuild = false;
  std::string ActionID, BuildID;
  golib::time::Time TimeReady, TimeStart, TimeDone;
  std::vector<std::string> Cmd;
  golib::time::Duration CmdReal, CmdUser, CmdSys;

  static constexpr std::string_view GoType = "work.actionJSON";
  static void Describe(golib::reflect::Record<actionJSON>& r);
};

using ActionFunc = std::function<golib::error(Builder&, golib::context::Context, Action&)>;

// One node of the action graph; created once per (mode, package) and shared by pointer.
struct Action {
  std::string Mode;
  load::Package* Package = nullptr;
  std::vector<Action*> Deps;
  ActionFunc Func; // empty: nothing to run
  bool IgnoreFail = false;
  std::vector<std::string> Args;
  std::vector<Action*> triggers; // the actions that depend on this one, filled by Do
  bool buggyInstall = false;
  std::string Objdir; // ends in a path separator
  std::string Target;
  std::string built;
  std::string buildID;
  bool VetxOnly = false, needVet = false, needBuild = false;
  // Tool output saved for the cache instead of printed; absent: print it.
  std::optional<std::string> output;
  int pending = 0;
  int priority = 0;
  bool Failed = false;
  std::shared_ptr<actionJSON> json; // with -debug-actiongraph
};

// What dependants of a package are built as.
enum BuildMode { ModeBuild = 0, ModeInstall = 1, ModeBuggyInstall = 2, ModeVetOnly = 256 };

// The functions of compile and install actions, supplied by those steps.
extern ActionFunc compileFunc, installFunc;

// The error of a tool whose output has already been shown: exit status 2, no message.
extern const golib::error errPrintedOutput;

class Builder {
public:
  // Where echoed commands and tool output go; Init points it at standard error.
  std::function<void(std::string_view)> Print;
  std::string WorkDir; // "$WORK" under -n
  bool IsCmdList = false;
  bool NeedError = false, NeedExport = false, NeedCompiledGoFiles = false;

  // Makes the work directory and checks the target and the tags; bad settings end the
  // command with status 2.
  void Init();
  // The next object directory below the work directory: b001/, b002/, ... (not created).
  std::string NewObjdir();

  // The action memoised under (mode, p), made by f on first use.
  Action* cacheAction(std::string_view mode, load::Package* p, const std::function<Action*()>& f);
  // The compile of p, or its install when mode asks for one (depMode for its imports).
  Action* CompileAction(BuildMode mode, BuildMode depMode, load::Package* p);
  Action* installAction(Action* a, BuildMode mode);
  // Runs the graph below root with -p workers; failures set the exit status.
  void Do(golib::context::Context ctx, Action* root);

  // The command line as echoed in dir: "cd dir" first when dir changed, paths inside dir
  // as "./...", the work directory as "$WORK".
  std::string fmtcmd(std::string_view dir, std::string_view cmd);
  void Showcmd(std::string_view dir, std::string_view cmd);
  // Runs a tool in dir with extra environment, its output shown under desc (the command
  // line when empty); a failure with output gives errPrintedOutput.
  golib::error run(Action* a, std::string_view dir, std::string_view desc,
                   const std::vector<std::string>& env, const std::vector<std::string>& cmdline);
  // Runs a tool and gives its standard output and error together.
  golib::Result<std::string> runOut(Action* a, std::string_view dir,
                                    const std::vector<std::string>& env,
                                    const std::vector<std::string>& cmdline);
  void showOutput(Action* a, std::string_view dir, std::string_view desc, std::string_view out);
  std::string processOutput(std::string_view out) const;
  std::vector<std::string> cCompilerEnv() const { return {"TERM=dumb"}; }
  golib::error Mkdir(std::string_view dir);
  golib::error Symlink(std::string_view oldname, std::string_view newname);

private:
  Action* newAction();
  std::vector<std::unique_ptr<Action>> actions_; // every node, alive as long as the builder
  std::map<std::pair<std::string, load::Package*>, Action*> actionCache;
  std::map<std::string, bool, std::less<>> mkdirCache;
  int objdirSeq = 0;
  std::mutex output_, exec_;
  std::string scriptDir;
};

// The graph below root as the -debug-actiongraph file, the actions numbered breadth-first.
std::string actionGraphJSON(Action* root);

// Words joined by blanks, each quoted when it would otherwise read ambiguously.
std::string quoteCommandLine(const std::vector<std::string>& words);

} // namespace work
