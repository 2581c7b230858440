// The action graph: the builder's work directory, the memoised constructors of compile and
// install actions, and the executor that runs the graph with -p workers.
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/work/vet.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/trace/trace.h"
#include "cmd/go/internal/work/init.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <thread>
#include <utility>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;

ActionFunc compileFunc = buildStep;
ActionFunc installFunc = BuildInstallFunc;
ActionFunc linkFunc = linkStep;
ActionFunc linkSharedFunc = linkSharedStep;
ActionFunc shlibnameFunc = installShlibnameStep;
ActionFunc installHeaderFunc = installHeaderStep;
ActionFunc vetFunc = vetStep;

void actionJSON::Describe(golib::reflect::Record<actionJSON>& r) {
  r.Field("ID", &actionJSON::ID)
      .Field("Mode", &actionJSON::Mode)
      .Field("Package", &actionJSON::Package)
      .Field("Deps", &actionJSON::Deps, ",omitempty")
      .Field("IgnoreFail", &actionJSON::IgnoreFail, ",omitempty")
      .Field("Args", &actionJSON::Args, ",omitempty")
      .Field("Link", &actionJSON::Link, ",omitempty")
      .Field("Objdir", &actionJSON::Objdir, ",omitempty")
      .Field("Target", &actionJSON::Target, ",omitempty")
      .Field("Priority", &actionJSON::Priority, ",omitempty")
      .Field("Failed", &actionJSON::Failed, ",omitempty")
      .Field("Built", &actionJSON::Built, ",omitempty")
      .Field("VetxOnly", &actionJSON::VetxOnly, ",omitempty")
      .Field("NeedVet", &actionJSON::NeedVet, ",omitempty")
      .Field("NeedBuild", &actionJSON::NeedBuild, ",omitempty")
      .Field("ActionID", &actionJSON::ActionID, ",omitempty")
      .Field("BuildID", &actionJSON::BuildID, ",omitempty")
      .Field("TimeReady", &actionJSON::TimeReady, ",omitempty")
      .Field("TimeStart", &actionJSON::TimeStart, ",omitempty")
      .Field("TimeDone", &actionJSON::TimeDone, ",omitempty")
      .Field("Cmd", &actionJSON::Cmd)
      .Field("CmdReal", &actionJSON::CmdReal, ",omitempty")
      .Field("CmdUser", &actionJSON::CmdUser, ",omitempty")
      .Field("CmdSys", &actionJSON::CmdSys, ",omitempty");
}

std::string actionGraphJSON(Action* root) {
  std::vector<Action*> order;
  std::map<Action*, int> id;
  order.push_back(root);
  id[root] = 0;
  for (size_t i = 0; i < order.size(); i++)
    for (Action* d : order[i]->Deps)
      if (id.emplace(d, int(order.size())).second)
        order.push_back(d);
  std::vector<actionJSON> list;
  for (Action* a : order) {
    if (!a->json) {
      // The record stays with the action so the run can add its times and commands.
      auto j = std::make_shared<actionJSON>();
      j->ID = id[a];
      j->Mode = a->Mode;
      if (a->Package)
        j->Package = a->Package->ImportPath;
      for (Action* d : a->Deps)
        j->Deps.push_back(id[d]);
      j->IgnoreFail = a->IgnoreFail;
      j->Args = a->Args;
      j->Objdir = a->Objdir;
      j->Target = a->Target;
      j->Priority = a->priority;
      j->Failed = a->Failed;
      j->Built = a->built;
      j->VetxOnly = a->VetxOnly;
      j->NeedBuild = a->needBuild;
      j->NeedVet = a->needVet;
      a->json = std::move(j);
    }
    list.push_back(*a->json);
  }
  auto [js, err] = golib::json::MarshalIndent(list, "", "\t");
  if (err) {
    golib::fmt::Fprintf(os::Stderr(), "go: writing debug action graph: %v\n", err);
    return "";
  }
  return js;
}

namespace {

void writeActionGraph(Action* root) {
  const std::string& file = cfg::DebugActiongraph;
  if (file.empty())
    return;
  if (error err = os::WriteFile(file, actionGraphJSON(root), 0666)) {
    golib::fmt::Fprintf(os::Stderr(), "go: writing action graph: %v\n", err);
    base::SetExitStatus(1);
  }
}

} // namespace

void Builder::Init() {
  Print = [](std::string_view text) { (void)os::Stderr().Write(text); };
  if (cfg::BuildN) {
    WorkDir = "$WORK";
  } else {
    auto [dir, err] = os::MkdirTemp(cfg::Getenv("GOTMPDIR"), "go-build");
    if (err)
      base::Fatalf("go: creating work dir: %v", err);
    if (!filepath::IsAbs(dir)) {
      auto [abs, aerr] = filepath::Abs(dir);
      if (aerr) {
        (void)os::RemoveAll(dir);
        base::Fatalf("go: creating work dir: %v", aerr);
      }
      dir = abs;
    }
    WorkDir = dir;
    if (cfg::BuildX || cfg::BuildWork)
      golib::fmt::Fprintf(os::Stderr(), "WORK=%s\n", WorkDir);
    if (!cfg::BuildWork) {
      std::string workdir = WorkDir;
      base::AtExit([workdir] {
        if (error rerr = os::RemoveAll(workdir))
          golib::fmt::Fprintf(os::Stderr(), "go: failed to remove work dir: %s\n", rerr);
      });
      // An interrupted or terminated build removes it too.
      base::CleanUpOnSignals();
    }
  }
  if (error err = CheckGOOSARCHPair(cfg::Goos, cfg::Goarch)) {
    golib::fmt::Fprintf(os::Stderr(), "go: %v\n", err);
    base::SetExitStatus(2);
    base::Exit();
  }
  for (const std::string& tag : cfg::BuildContext.BuildTags) {
    if (tag.find(',') != std::string::npos) {
      golib::fmt::Fprintf(os::Stderr(), "go: -tags space-separated list contains comma\n");
      base::SetExitStatus(2);
      base::Exit();
    }
  }
}

std::string Builder::NewObjdir() {
  std::lock_guard<std::mutex> lock(exec_);
  objdirSeq++;
  return filepath::Join(WorkDir, golib::fmt::Sprintf("b%03d", objdirSeq)) + "/";
}

Action* Builder::cacheAction(std::string_view mode, load::Package* p,
                             const std::function<Action*()>& f) {
  auto key = std::make_pair(std::string(mode), p);
  if (auto it = actionCache.find(key); it != actionCache.end())
    return it->second;
  Action* a = f();
  actionCache[key] = a;
  return a;
}

Action* Builder::newAction() {
  actions_.push_back(std::make_unique<Action>());
  return actions_.back().get();
}

Action* Builder::CompileAction(BuildMode mode, BuildMode depMode, load::Package* p) {
  bool vetOnly = (mode & ModeVetOnly) != 0;
  mode = BuildMode(mode & ~ModeVetOnly);
  if (mode != ModeBuild && (p->Internal.Local || p->Module) && p->Target.empty())
    mode = ModeBuild;
  if (mode != ModeBuild && p->Name == "main")
    mode = ModeBuild;

  Action* a = cacheAction("build", p, [&] {
    Action* n = newAction();
    n->Mode = "build";
    n->Package = p;
    n->Func = compileFunc;
    n->Objdir = NewObjdir();
    if (!p->Error || !p->Error->IsImportCycle)
      for (load::Package* p1 : p->Internal.Imports)
        n->Deps.push_back(CompileAction(depMode, depMode, p1));
    if (p->Standard) {
      if (p->ImportPath == "builtin" || p->ImportPath == "unsafe") {
        n->Mode = "built-in package";
        n->Func = nullptr;
      } else if (cfg::BuildToolchainName == "kobgo") {
        n->Mode = "kobgo stdlib";
        n->Func = nullptr;
        n->Target = p->Target;
      }
    }
    return n;
  });

  Action* buildAction = a;
  if (a->Mode == "build-install")
    buildAction = a->Deps.at(0);
  else if (a->Mode != "build" && a->Mode != "built-in package" && a->Mode != "kobgo stdlib")
    throw std::logic_error("lost build action: " + a->Mode);
  buildAction->needBuild = buildAction->needBuild || !vetOnly;

  if (mode == ModeInstall || mode == ModeBuggyInstall)
    return installAction(a, mode);
  return a;
}

Action* Builder::installAction(Action* a1, BuildMode mode) {
  const std::string suffix = "-install";
  if (a1->Mode.size() >= suffix.size() &&
      a1->Mode.compare(a1->Mode.size() - suffix.size(), suffix.size(), suffix) == 0) {
    if (a1->buggyInstall && mode == ModeInstall)
      a1->buggyInstall = false;
    return a1;
  }
  if (!a1->Func)
    return a1;
  return cacheAction(a1->Mode + suffix, a1->Package, [&] {
    // The build moves to a private node and a1 becomes the install in place, so every
    // action that depended on the build now depends on the install.
    Action* build = newAction();
    *build = *a1;
    Action install;
    install.Mode = build->Mode + suffix;
    install.Func = installFunc;
    install.Package = build->Package;
    install.Objdir = build->Objdir;
    // The install goes to the package's target: a build has only its objdir, and a link
    // writes into it.
    install.Target = build->Package->Target.empty() ? build->Target : build->Package->Target;
    install.built = install.Target;
    install.Deps = {build};
    install.buggyInstall = build->Mode == "build" && mode == ModeBuggyInstall;
    *a1 = std::move(install);
    addInstallHeaderAction(a1);
    return a1;
  });
}

void Builder::Do(golib::context::Context ctx, Action* root) {
  auto [spanCtx, span] =
      trace::StartSpan(ctx, "exec.Builder.Do (" + root->Mode + " " + root->Target + ")");
  ctx = spanCtx;
  struct atExit {
    Builder& b;
    trace::SpanPtr span;
    ~atExit() {
      if (span)
        span->Done();
      // go list only reads the cache; every other command keeps it within its limits.
      if (!b.IsCmdList)
        cache::Default().Trim();
    }
  } finish{*this, span};

  if (cfg::DebugActiongraph.size() >= 3 &&
      cfg::DebugActiongraph.compare(cfg::DebugActiongraph.size() - 3, 3, ".go") == 0)
    base::Fatalf("go: refusing to write action graph to %v\n", cfg::DebugActiongraph);
  // Depth-first post-order: the index is the priority, so leaves run first.
  std::vector<Action*> all;
  std::set<Action*> seen;
  std::function<void(Action*)> walk = [&](Action* a) {
    if (!seen.insert(a).second)
      return;
    for (Action* d : a->Deps)
      walk(d);
    all.push_back(a);
  };
  walk(root);
  for (size_t i = 0; i < all.size(); i++)
    all[i]->priority = int(i);
  writeActionGraph(root);

  auto later = [](Action* x, Action* y) { return x->priority > y->priority; };
  std::priority_queue<Action*, std::vector<Action*>, decltype(later)> ready(later);
  // One token per queued action, so a worker holding a token always finds one to pop.
  golib::Chan<bool> readySema = golib::MakeChan<bool>(all.size());
  auto push = [&](Action* a) {
    if (a->json)
      a->json->TimeReady = golib::time::Now();
    ready.push(a);
    readySema.Send(true);
  };
  for (size_t i = 0; i < all.size(); i++) {
    Action* a = all[i];
    for (Action* d : a->Deps)
      d->triggers.push_back(a);
    a->pending = int(a->Deps.size());
    if (a->pending == 0)
      push(a);
  }

  auto handle = [&](golib::context::Context ctx, Action* a) {
    error err;
    if (a->json)
      a->json->TimeStart = golib::time::Now();
    if (a->Func && (!a->Failed || a->IgnoreFail)) {
      std::string desc = "Executing action ";
      if (a->Package)
        desc += "(" + a->Mode + " " + a->Package->Desc() + ")";
      auto [c, span] = trace::StartSpan(ctx, desc);
      a->traceSpan = span;
      for (Action* d : a->Deps)
        trace::Flow(c, d->traceSpan, a->traceSpan);
      err = a->Func(*this, c, *a);
      if (span)
        span->Done();
    }
    if (a->json)
      a->json->TimeDone = golib::time::Now();
    std::lock_guard<std::mutex> lock(exec_);
    if (err) {
      if (err == errPrintedOutput) {
        base::SetExitStatus(2);
      } else {
        base::Errorf("%s", err);
      }
      a->Failed = true;
    }
    for (Action* t : a->triggers) {
      if (a->Failed)
        t->Failed = true;
      if (--t->pending == 0)
        push(t);
    }
    if (a == root)
      readySema.Close();
  };

  int workers = cfg::BuildN ? 1 : std::max(1, cfg::BuildP);
  const golib::Chan<bool>& interrupted = base::Interrupted();
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; i++) {
    threads.emplace_back([&] {
      golib::context::Context wctx = trace::StartGoroutine(ctx);
      for (;;) {
        // An interrupt wins over queued work, so the build stops at once.
        bool stop = false;
        golib::Select(golib::OnRecv(interrupted, [&] { stop = true; }), golib::OnDefault());
        Action* a = nullptr;
        if (!stop)
          golib::Select(golib::OnRecv(readySema,
                                      [&](bool, bool ok) {
                                        if (!ok)
                                          return;
                                        std::lock_guard<std::mutex> lock(exec_);
                                        a = ready.top();
                                        ready.pop();
                                      }),
                        golib::OnRecv(interrupted, [&] { stop = true; }));
        if (stop) {
          base::SetExitStatus(1);
          return;
        }
        if (!a)
          return;
        handle(wctx, a);
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  writeActionGraph(root);
}

} // namespace work
