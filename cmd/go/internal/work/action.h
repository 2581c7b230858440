// The builder of one go command: the action graph it runs, its work directory, and the
// running of tools with the -n and -x echoes.
#pragma once

#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/load/pkg.h"
#include "cmd/go/internal/trace/trace.h"
#include "golib/context/context.h"
#include "golib/errors/errors.h"
#include "golib/reflect/reflect.h"
#include "golib/time/time.h"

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
struct cflagFamilies;
struct pkgConfigFlags;
struct cgoOutputs;
struct swigOutputs;
struct vetConfig;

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
  cache::ActionID actionID{}; // set by useCache
  // The test result cache's probe, set by go test: whether this action's result is known.
  std::function<bool(Builder&, Action*)> TryCache;
  bool VetxOnly = false, needVet = false, needBuild = false;
  // Tool output saved for the cache instead of printed; absent: print it.
  std::optional<std::string> output;
  // Non-Go sources with an overlay, by absolute path: the copy in the object directory.
  std::map<std::string, std::string> nonGoOverlay;
  std::shared_ptr<vetConfig> vetCfg; // left by the compile for the vet step
  int pending = 0;
  int priority = 0;
  bool Failed = false;
  std::shared_ptr<actionJSON> json; // with -debug-actiongraph
  trace::SpanPtr traceSpan;         // while a trace is written

  // The -trimpath rewrites of the gc compiler and assembler for this action.
  std::string trimpath() const;
  std::string BuildActionID() const;
  std::string BuildContentID() const;
  const std::string& BuildID() const { return buildID; }
  const std::string& BuiltTarget() const { return built; }
};

// What dependants of a package are built as.
enum BuildMode { ModeBuild = 0, ModeInstall = 1, ModeBuggyInstall = 2, ModeVetOnly = 256 };

// The functions of the actions, supplied by the steps that own them: compile, install, link,
// the shared-library link and its name files, the install of a cgo header, and vet.
extern ActionFunc compileFunc, installFunc, linkFunc, linkSharedFunc, shlibnameFunc,
    installHeaderFunc, vetFunc;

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
  // The link of main package p into an executable (installed for an install mode).
  Action* LinkAction(BuildMode mode, BuildMode depMode, load::Package* p);
  // LinkAction for a package named main, else CompileAction.
  Action* AutoAction(BuildMode mode, BuildMode depMode, load::Package* p);
  // The vet of p; its imports are vetted for their facts only.
  Action* VetAction(BuildMode mode, BuildMode depMode, load::Package* p);
  // Adds every package below a1 to the link a (and, with -linkshared, the libraries they
  // live in, but shlib itself).
  void addTransitiveLinkDeps(Action* a, Action* a1, std::string_view shlib);
  void addInstallHeaderAction(Action* a);
  // The -buildmode=shared library of the command-line packages, named after the arguments.
  Action* buildmodeShared(BuildMode mode, BuildMode depMode, const std::vector<std::string>& args,
                          const std::vector<load::Package*>& pkgs, Action* a1);
  // The build (and for an install mode the install) of the shared library shlib; a1 groups
  // the compiles that go into it, or is null to read them back from an existing library.
  Action* linkSharedAction(BuildMode mode, BuildMode depMode, std::string_view shlib, Action* a1);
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

  // Writes a generated file (echoed as a here-document under -n and -x).
  golib::error writeFile(std::string_view file, std::string_view text);
  // Copies src to dst with perm; refuses to replace a directory or (unless forced) a
  // non-empty file that is not an object file. A failed copy leaves no destination.
  golib::error copyFile(std::string_view dst, std::string_view src, unsigned perm, bool force);
  // Renames src onto dst with the permission perm takes under the umask, else copies.
  golib::error moveOrCopyFile(std::string_view dst, std::string_view src, unsigned perm,
                              bool force);
  // Removes a's object directory unless -work keeps it.
  void cleanup(Action* a);

  // The action IDs of a compile, of a link and of a shared-library link. They stop the
  // command when a Go tool or the compiler driver cannot say which version it is.
  cache::ActionID buildActionID(Action* a);
  cache::ActionID linkActionID(Action* a);
  cache::ActionID linkSharedActionID(Action* a);
  // The lines of the link action IDs that describe the linker (p: the main package, or
  // none for a shared library).
  void printLinkerConfig(cache::Hash& h, load::Package* p);
  // The version of a Go tool from its -V=full answer; the command stops when it has none.
  std::string toolID(std::string_view name);
  // The version of a C-family driver for language, from its "-###" answer.
  golib::Result<std::string> kobToolID(std::string_view name, std::string_view language);
  // The build ID of a file, else its content hash ("" when unreadable); once per file.
  std::string buildID(std::string_view file);
  std::string fileHash(std::string_view file);
  // Whether a can be skipped: its target is current or the cache holds its output. Sets
  // the provisional build ID either way, and on a miss starts saving a's tool output.
  bool useCache(Action* a, const cache::ActionID& actionHash, std::string_view target);
  // Prints the tool output saved for a and forgets it.
  void flushOutput(Action* a);
  // Replaces the provisional build ID in target by the final one and caches the output
  // (rewrite false: the file keeps the provisional ID, the action gets the final one).
  golib::error updateBuildID(Action* a, std::string_view target, bool rewrite);
  // The compile step's optional outputs in the build cache, under subkeys of a's action ID:
  // files of the object directory, the cgo header, and the list of the sources the compile
  // handed on ("srcfiles"). The loads fail when the cache lacks what they need.
  golib::error cacheObjdirFile(Action* a, cache::Cache& c, std::string_view name);
  golib::Result<std::string> findCachedObjdirFile(Action* a, cache::Cache& c,
                                                  std::string_view name);
  golib::error loadCachedObjdirFile(Action* a, cache::Cache& c, std::string_view name);
  void cacheCgoHdr(Action* a);
  golib::error loadCachedCgoHdr(Action* a);
  void cacheSrcFiles(Action* a, const std::vector<std::string>& srcfiles);
  // Makes the listed sources the package's compiled Go files, the generated ones named
  // where the cache keeps them.
  golib::error loadCachedSrcFiles(Action* a);
  // Restores the listed sources and rebuilds the vet configuration from them.
  golib::error loadCachedVet(Action* a);

  // Runs the cover tool: src rewritten into dst with the counters in variable varName.
  golib::error cover(Action* a, std::string_view dst, std::string_view src,
                     std::string_view varName);

  // Writes OBJDIR/_buildid.s, which puts a's build ID in a ".go.buildid" section.
  golib::Result<std::string> kobgoBuildIDFile(Action* a);

  // Whether the C-family compiler words accept flag (asked once per compiler and flag).
  bool kobSupportsFlag(const std::vector<std::string>& compiler, std::string_view flag);
  // The linker's flag that turns position-independent executables off, or empty.
  std::string kobNoPie(const std::vector<std::string>& linker);

  // cgo and SWIG (cgo.cc, swig.cc): a package's C-family flags after the source check, its
  // pkg-config flags, the C, C++ and Fortran command prefixes (the include directory first,
  // workdir for the debug prefix map), compiles and the C link, and the cgo and SWIG runs
  // of the compile step.
  cflagFamilies CFlags(const load::Package* p);
  pkgConfigFlags getPkgConfigFlags(const load::Package* p);
  std::vector<std::string> KobCmd(std::string_view incdir, std::string_view workdir);
  std::vector<std::string> OlmxxCmd(std::string_view incdir, std::string_view workdir);
  std::vector<std::string> olmfortranCmd(std::string_view incdir, std::string_view workdir);
  std::vector<std::string> compilerCmd(const std::vector<std::string>& compiler,
                                       std::string_view incdir, std::string_view workdir);
  golib::error kob(Action* a, const load::Package* p, std::string_view workdir,
                   std::string_view out, const std::vector<std::string>& flags,
                   std::string_view cfile);
  golib::error olmxx(Action* a, const load::Package* p, std::string_view workdir,
                     std::string_view out, const std::vector<std::string>& flags,
                     std::string_view cxxfile);
  golib::error olmfortran(Action* a, const load::Package* p, std::string_view workdir,
                          std::string_view out, const std::vector<std::string>& flags,
                          std::string_view ffile);
  golib::error ccompile(Action* a, const load::Package* p, std::string_view outfile,
                        const std::vector<std::string>& flags, std::string_view file,
                        const std::vector<std::string>& compiler);
  golib::error kobld(Action* a, const load::Package* p, std::string_view objdir,
                     std::string_view outfile, const std::vector<std::string>& flags,
                     const std::vector<std::string>& objs);
  cgoOutputs cgo(Action* a, std::string_view cgoExe, std::string_view objdir,
                 const std::vector<std::string>& pcCFLAGS,
                 const std::vector<std::string>& pcLDFLAGS,
                 const std::vector<std::string>& cgofiles, const std::vector<std::string>& gccfiles,
                 const std::vector<std::string>& gxxfiles, const std::vector<std::string>& mfiles,
                 const std::vector<std::string>& ffiles);
  cgoOutputs dynimport(Action* a, const load::Package* p, std::string_view objdir,
                       std::string_view importGo, std::string_view cgoExe,
                       const std::vector<std::string>& cflags,
                       const std::vector<std::string>& cgoLDFLAGS,
                       const std::vector<std::string>& outObj);
  swigOutputs swig(Action* a, const load::Package* p, std::string_view objdir,
                   const std::vector<std::string>& pcCFLAGS);

private:
  Action* vetAction(BuildMode mode, BuildMode depMode, load::Package* p);
  Action* newAction();
  std::vector<std::unique_ptr<Action>> actions_;         // every node, alive as long as the builder
  std::vector<std::unique_ptr<load::Package>> packages_; // records made by the builder itself
  std::map<std::pair<std::string, load::Package*>, Action*> actionCache;
  std::map<std::string, bool, std::less<>> mkdirCache;
  std::map<std::pair<std::string, std::string>, bool> flagCache;
  int objdirSeq = 0;
  bool showStdout(const cache::ActionID& id, std::string_view key);
  bool assemblerIsOlm();
  std::mutex output_, exec_;
  std::mutex id_;      // guards toolIDCache and buildIDCache
  std::mutex toolRun_; // one version probe at a time, so that each runs once
  std::map<std::string, std::string, std::less<>> toolIDCache, buildIDCache;
  std::string scriptDir;
};

// The graph below root as the -debug-actiongraph file, the actions numbered breadth-first.
std::string actionGraphJSON(Action* root);

// Words joined by blanks, each quoted when it would otherwise read ambiguously.
std::string quoteCommandLine(const std::vector<std::string>& words);

} // namespace work
