// go mod why: the shortest import chain from the main module to each named package, or
// (with -m) to a package of each named module, as "# path" stanzas.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/modload/modload.h"
#include "golib/fmt/fmt.h"

#include <map>

namespace modcmd {

namespace {

// Bound to the -m and -vendor flags in setupWhy; runWhy only reads them.
bool whyM, whyVendor;

void runWhy(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  modload::ForceUseModules = true;
  modload::RootMode = modload::NeedRoot;

  modload::PackageOpts opts;
  opts.Tags = &imports::AnyTags();
  opts.VendorModulesInGOROOTSrc = true;
  opts.SilencePackageErrors = true;
  if (whyVendor)
    opts.UseVendorAll = true;
  else
    opts.LoadTests = true;
  std::string need =
      whyVendor ? "(main module does not need to vendor" : "(main module does not need";

  // Empty for the first stanza and a line break from then on, so a blank line parts the stanzas
  // but none comes before the first.
  std::string sep;
  auto stanza = [&](const std::string& path, std::string why) {
    golib::fmt::Printf("%s# %s\n%s", sep, path, why);
    sep = "\n";
  };

  if (whyM) {
    for (const std::string& arg : args)
      if (arg.find('@') != std::string::npos)
        base::Fatalf("go: %s: 'go mod why' requires a module path, not a version query", arg);
    auto [mods, err] = modload::ListModules(ctx, args, modinfo::ListMode(0));
    if (err)
      base::Fatalf("go: %v", err);
    for (const auto& m : mods)
      if (m->Error)
        base::Fatalf("go: %v", m->Error->Err);

    modload::LoadPackagesResult res = modload::LoadPackages(ctx, opts, {"all"});
    // Packages of the build grouped by module path. One whose module path is empty is left out, as
    // no requested module could claim it.
    std::map<std::string, std::vector<std::string>> byModule;
    for (const std::string& p : res.loadedPackages) {
      module::Version m = modload::PackageModule(p);
      if (!m.Path.empty())
        byModule[m.Path].push_back(p);
    }
    for (const auto& m : mods) {
      std::string best;
      // Starts above any expected depth, so the first positive one wins. Zero or less is passed
      // over, and the strict comparison keeps the earlier of two equals: depths 0, 3, 2, 2 pick
      // the third package.
      int bestDepth = 1000000000;
      // Indexing gives a module without loaded packages an empty list; best then stays empty and
      // the stanza says the module is not needed.
      for (const std::string& p : byModule[m->Path]) {
        int d = modload::WhyDepth(p);
        if (d > 0 && d < bestDepth) {
          best = p;
          bestDepth = d;
        }
      }
      std::string why = best.empty() ? "" : modload::Why(best);
      if (why.empty())
        why = need + " module " + m->Path + ")\n";
      stanza(m->Path, why);
    }
    return;
  }

  // The arguments are loaded first only to expand them into package paths, which are kept here
  // because the next load is for "all" and its result is dropped. The Why calls must come after
  // that second load.
  auto matches = modload::LoadPackages(ctx, opts, args).matches;
  // "all" roots the import graph at the main module.
  modload::LoadPackages(ctx, opts, {"all"});
  for (const auto& match : matches)
    for (const std::string& path : match->Pkgs) {
      std::string why = modload::Why(path);
      if (why.empty())
        why = need + " package " + path + ")\n";
      stanza(path, why);
    }
}

} // namespace

void setupWhy() {
  CmdWhy.Run = runWhy;
  base::AddModCommonFlags(CmdWhy.Flag);
  CmdWhy.Flag.BoolVar(&whyM, "m", false, "");
  CmdWhy.Flag.BoolVar(&whyVendor, "vendor", false, "");
}

} // namespace modcmd
