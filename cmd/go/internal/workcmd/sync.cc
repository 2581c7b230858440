// go work sync: each workspace module's go.mod is brought up to the versions the workspace
// selects for the modules that provide its packages, then tidied and written.
#include "cmd/go/internal/workcmd/workcmd.h"

#include "cmd/go/internal/modload/modload.h"
#include "x/mod/module/module.h"

#include <unordered_set>

namespace workcmd {

namespace {

// Works in two passes over the workspace's modules, both loading packages with the options built
// here, which include tests and tolerate package errors. The first pass records, for each module,
// the versions that provide its packages while the whole workspace is in force. The second enters
// the modules one at a time and raises their requirements, so the first must be finished before it
// starts. Finally go.work itself is refreshed.
modload::PackageOpts syncOpts() {
  modload::PackageOpts opts;
  opts.Tags = &imports::AnyTags();
  opts.VendorModulesInGOROOTSrc = true;
  opts.LoadTests = true;
  opts.AllowErrors = true;
  opts.SilencePackageErrors = true;
  opts.SilenceUnmatchedWarnings = true;
  return opts;
}

void runSync(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  if (!args.empty())
    base::Fatalf("go: 'go work sync' accepts no arguments");
  modload::ForceUseModules = true;
  // Also initializes the loader's workspace state, so it comes before the graph is loaded.
  std::string gowork = mustWorkFile();
  modload::LoadModGraph(ctx, "");

  struct workModule {
    module::Version mod;
    std::string root;
    std::vector<module::Version> need; // the versioned modules providing its packages
  };
  std::vector<workModule> mods;
  std::vector<module::Version> mains = modload::MainModules->Versions();
  for (const module::Version& m : mains) {
    modload::PackageOpts opts = syncOpts();
    opts.MainModule = m;
    std::unordered_set<module::Version> need;
    for (const std::string& p : modload::LoadPackages(ctx, opts, {"all"}).loadedPackages) {
      module::Version pm = modload::PackageModule(p);
      // Packages of the workspace's own modules have no module version and add no requirement.
      if (!pm.Version.empty())
        need.insert(pm);
    }
    // The set merges packages of one module version, but its order is unspecified; sorting makes
    // the list repeatable.
    std::vector<module::Version> sorted(need.begin(), need.end());
    module::Sort(sorted);
    mods.push_back({m, modload::MainModules->ModRoot(m), std::move(sorted)});
  }

  for (const workModule& w : mods) {
    // This placeholder module has no root directory, hence no go.mod to update.
    if (w.mod.Path == "command-line-arguments" && w.root.empty())
      continue;
    modload::EnterModule(ctx, w.root);
    auto [changed, err] = modload::EditBuildList(ctx, {}, w.need);
    if (err) {
      base::Errorf("go: %v", err);
      continue;
    }
    // When the needed versions are already met, the module is neither tidied nor written.
    if (!changed)
      continue;
    modload::PackageOpts opts = syncOpts();
    opts.Tidy = true;
    opts.SilenceMissingStdImports = true;
    modload::LoadPackages(ctx, opts, {"all"});
    if (golib::error werr = modload::WriteGoMod(ctx))
      base::Errorf("go: %v", werr);
  }

  auto [wf, rerr] = modload::ReadWorkFile(gowork);
  if (rerr)
    base::Fatalf("go: %v", rerr);
  modload::UpdateWorkFile(*wf);
  if (golib::error werr = modload::WriteWorkFile(gowork, *wf))
    base::Fatalf("go: %v", werr);
}

} // namespace

void setupSync() {
  CmdSync.Run = runSync;
  base::AddModCommonFlags(CmdSync.Flag);
}

} // namespace workcmd
