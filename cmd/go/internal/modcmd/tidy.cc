// go mod tidy: loads every package of "all" with every build tag and the tests, resolving
// missing imports; the loader's tidy steps then choose the minimal requirements, report the
// unused ones with -v, check compatibility with the older go version and trim go.sum, and
// go.mod and go.sum are written.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modload/modload.h"

namespace modcmd {

namespace {

goVersionFlag tidyGo, tidyCompat;
bool tidyE;

void runTidy(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  if (!args.empty())
    base::Fatalf("go: 'go mod tidy' accepts no arguments");
  modload::ForceUseModules = true;
  modload::RootMode = modload::NeedRoot;

  modload::PackageOpts opts;
  opts.GoVersion = tidyGo.Get();
  opts.Tags = &imports::AnyTags();
  opts.Tidy = true;
  opts.TidyCompatibleVersion = tidyCompat.Get();
  opts.VendorModulesInGOROOTSrc = true;
  opts.ResolveMissingImports = true;
  opts.LoadTests = true;
  opts.AllowErrors = tidyE;
  opts.SilenceMissingStdImports = true;
  // The loader writes go.mod and go.sum once its tidy steps are done.
  modload::LoadPackages(ctx, opts, {"all"});
}

} // namespace

void setupTidy() {
  CmdTidy.Run = runTidy;
  base::AddModCommonFlags(CmdTidy.Flag);
  CmdTidy.Flag.BoolVar(&cfg::BuildV, "v", false, "");
  CmdTidy.Flag.BoolVar(&tidyE, "e", false, "");
  CmdTidy.Flag.Var(&tidyGo, "go", "");
  CmdTidy.Flag.Var(&tidyCompat, "compat", "");
}

} // namespace modcmd
