// go mod download: fills the module cache with the named modules (or the main module's
// requirements) and, with -json, describes what each one left there. Downloads run in
// parallel up to the processor limit; records are printed in listing order afterwards.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/search/search.h"
#include "golib/encoding/json/json.h"
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/runtime/chan.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <set>

namespace modcmd {

base::Command CmdDownload("go mod download [-x] [-json] [modules]",
                          "download modules to local cache", R"(
Download copies the named modules (module paths, patterns over the build list such as
"all", or queries path@version) into the module cache. Without arguments it takes the
requirements of go.mod at go 1.17 and later, and the whole build list before.

-json writes one JSON object per module to standard output, with its Path, Version and
Error, the cached files Info, GoMod and Zip, the source directory Dir, and the go.sum
checksums Sum and GoModSum. -x prints the commands that download runs.
)");

namespace {

using golib::error;
namespace strings = golib::strings;

bool downloadJSON = false;

struct moduleJSON {
  std::string Path, Version, Error, Info, GoMod, Zip, Dir, Sum, GoModSum;
  static constexpr std::string_view GoType = "modcmd.moduleJSON";
  static void Describe(golib::reflect::Record<moduleJSON>& r) {
    r.Field("Path", &moduleJSON::Path, ",omitempty");
    r.Field("Version", &moduleJSON::Version, ",omitempty");
    r.Field("Error", &moduleJSON::Error, ",omitempty");
    r.Field("Info", &moduleJSON::Info, ",omitempty");
    r.Field("GoMod", &moduleJSON::GoMod, ",omitempty");
    r.Field("Zip", &moduleJSON::Zip, ",omitempty");
    r.Field("Dir", &moduleJSON::Dir, ",omitempty");
    r.Field("Sum", &moduleJSON::Sum, ",omitempty");
    r.Field("GoModSum", &moduleJSON::GoModSum, ",omitempty");
  }
};

// One listed module, its replacement already applied: an empty version without an error is
// a main module or a directory.
struct listed {
  std::string Path, Version, Error;
};

// The modules the arguments name, as go list -m lists them (a replaced module by its
// replacement); the second result is the error of the module graph, if it is incomplete.
std::pair<std::vector<listed>, error> listModules(golib::context::Context ctx,
                                                  const std::vector<std::string>& args) {
  auto [records, err] = modload::ListModules(ctx, args, modinfo::ListMode(0));
  std::vector<listed> mods;
  for (const std::shared_ptr<modinfo::ModulePublic>& m : records) {
    if (m->Replace)
      mods.push_back({m->Replace->Path, m->Replace->Version, ""});
    else
      mods.push_back({m->Path, m->Version, m->Error ? m->Error->Err : ""});
  }
  return {mods, err};
}

// Fills m from the cache, downloading what is missing; stops at the first error.
void downloadModule(golib::context::Context ctx, moduleJSON& m) {
  auto fail = [&m](const error& err) { m.Error = err.Error(); };
  // Looking a version up leaves its .info and .mod files in the cache, except in one that
  // cannot be written (a warning said so): the record names only files that are there.
  auto cached = [](const std::string& file) {
    auto [fi, err] = golib::os::Stat(file);
    return !err && fi.Mode().IsRegular() ? file : std::string();
  };
  auto [info, ierr] = modfetch::InfoFile(m.Path, m.Version);
  if (ierr)
    return fail(ierr);
  m.Info = cached(info);
  auto [gomod, gerr] = modfetch::GoModFile(m.Path, m.Version);
  if (gerr)
    return fail(gerr);
  m.GoMod = cached(gomod);
  auto [gomodSum, serr] = modfetch::GoModSum(m.Path, m.Version);
  if (serr)
    return fail(serr);
  m.GoModSum = gomodSum;
  module::Version mod{m.Path, m.Version};
  auto [zip, zerr] = modfetch::DownloadZip(ctx, mod);
  if (zerr)
    return fail(zerr);
  m.Zip = zip;
  m.Sum = modfetch::Sum(mod);
  auto [dir, derr] = modfetch::Download(ctx, mod);
  if (derr)
    return fail(derr);
  m.Dir = dir;
}

void runDownload(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  modload::ForceUseModules = true;
  modload::ExplicitWriteGoMod = true;
  bool haveExplicitArgs = !args.empty();

  if (modload::HasModRoot() || !modload::WorkFilePath().empty()) {
    modload::LoadModFile(ctx);
    if (haveExplicitArgs) {
      for (const module::Version& mainModule : modload::MainModules->Versions())
        for (const std::string& arg : args)
          if (arg == mainModule.Path || arg == mainModule.Path + "@upgrade" ||
              arg == mainModule.Path + "@patch")
            golib::fmt::Fprintf(golib::os::Stderr(),
                                "go: skipping download of %s that resolves to the main module\n",
                                arg);
    } else if (!modload::WorkFilePath().empty()) {
      args = {"all"};
    } else {
      const module::Version& mainModule = modload::MainModules->Versions()[0];
      std::shared_ptr<modfile::File> modFile = modload::MainModules->ModFile(mainModule);
      if (!modFile->Go ||
          semver::Compare("v" + modFile->Go->Version, modload::ExplicitIndirectVersionV) < 0) {
        if (!modFile->Require.empty())
          args = {"all"};
      } else {
        // Every module that provides a package to the main module is a requirement of
        // go.mod; the whole graph is still loaded so that later commands find the go.mod
        // files they need in the cache.
        modload::LoadModGraph(ctx, "");
        for (const modfile::Require& r : modFile->Require)
          args.push_back(r.Mod.Path);
      }
    }
  }

  if (args.empty()) {
    if (modload::HasModRoot())
      golib::fmt::Fprintf(golib::os::Stderr(), "go: no module dependencies to download\n");
    else
      base::Errorf("go: no modules specified (see 'go help mod download')");
    base::Exit();
  }

  auto [infos, infosErr] = listModules(ctx, args);
  if (!haveExplicitArgs) {
    // Without arguments this pre-fills the cache, perhaps with modules no build needs, so
    // their checksums stay out of go.sum; go.mod is still brought up to date.
    if (error err = modload::WriteGoMod(ctx))
      base::Fatalf("go: %v", err);
  }

  std::vector<std::unique_ptr<moduleJSON>> mods;
  auto sem = golib::MakeChan<golib::Empty>(golib::runtime::GOMAXPROCS(0));
  for (const listed& info : infos) {
    if (info.Version.empty() && info.Error.empty())
      continue; // a main module or a directory: nothing to download
    auto m = std::make_unique<moduleJSON>();
    m->Path = info.Path;
    m->Version = info.Version;
    moduleJSON* mp = m.get();
    mods.push_back(std::move(m));
    if (!info.Error.empty()) {
      mp->Error = info.Error;
      continue;
    }
    sem.Send({});
    golib::Go([ctx, sem, mp] {
      downloadModule(ctx, *mp);
      (void)sem.Recv();
    });
  }
  // Filling the semaphore waits for every download.
  for (size_t n = sem.Cap(); n > 0; n--)
    sem.Send({});

  if (downloadJSON) {
    for (const auto& m : mods) {
      auto [b, err] = golib::json::MarshalIndent(*m, "", "\t");
      if (err)
        base::Fatalf("go: %v", err);
      b += '\n';
      (void)golib::os::Stdout().Write(b);
      if (!m->Error.empty())
        base::SetExitStatus(1);
    }
  } else {
    for (const auto& m : mods)
      if (!m->Error.empty())
        base::Errorf("go: %v", m->Error);
    base::ExitIfErrors();
  }

  // A download named on the command line records its checksums in go.sum.
  if (haveExplicitArgs)
    if (error err = modload::WriteGoMod(ctx))
      base::Errorf("go: %v", err);
  if (infosErr)
    base::Errorf("go: %v", infosErr);
}

} // namespace

void setupDownload() {
  CmdDownload.Run = runDownload;
  CmdDownload.Flag.BoolVar(&cfg::BuildX, "x", false, "");
  CmdDownload.Flag.BoolVar(&downloadJSON, "json", false, "");
  base::AddModCommonFlags(CmdDownload.Flag);
}

} // namespace modcmd
