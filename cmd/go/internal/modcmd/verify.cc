// go mod verify: re-hashes the cached zip and extracted tree of every module of the build
// list against the hash recorded when the zip was downloaded. Modules are checked in
// parallel up to the processor limit; the results are printed in build-list order.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/runtime/chan.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"
#include "x/mod/dirhash/dirhash.h"

namespace modcmd {

base::Command CmdVerify("go mod verify", "verify dependencies have expected content", R"(
Verify checks that the dependencies in the module cache were not changed since download:
each module's zip and extracted tree are hashed again and compared with the hash recorded
when the zip was fetched. It prints "all modules verified" or each difference, and then
exits with status 1.
)");

namespace {

using golib::error;
namespace os = golib::os;

bool notExist(const error& err) {
  return err && golib::errors::Is(err, os::ErrNotExist);
}

std::vector<error> verifyMod(const module::Version& mod) {
  std::vector<error> errs;
  auto [zip, zipErr] = modfetch::CachePath(mod.Path, mod.Version, "zip");
  if (!zipErr)
    zipErr = os::Stat(zip).err;
  auto [dir, dirErr] = modfetch::DownloadDir(mod.Path, mod.Version);
  auto [data, err] = os::ReadFile(zip + "hash");
  if (err) {
    if (notExist(zipErr) && notExist(dirErr))
      return errs; // nothing downloaded, nothing to check
    errs.push_back(golib::fmt::Errorf("%s %s: missing ziphash: %v", mod.Path, mod.Version, err));
    return errs;
  }
  std::string h(golib::strings::TrimSpace(data));
  // One hash of the module's files against the recorded one; false when it could not be
  // computed, which ends the checks.
  auto compare = [&](const golib::Result<std::string>& got, std::string_view what,
                     const std::string& where) {
    if (got.err) {
      errs.push_back(golib::fmt::Errorf("%s %s: %v", mod.Path, mod.Version, got.err));
      return false;
    }
    if (got.value != h)
      errs.push_back(golib::fmt::Errorf("%s %s: %s has been modified (%v)", mod.Path, mod.Version,
                                        what, where));
    return true;
  };
  if (!notExist(zipErr) && !compare(dirhash::HashZip(zip, dirhash::DefaultHash), "zip", zip))
    return errs;
  if (!notExist(dirErr))
    compare(dirhash::HashDir(dir, mod.Path + "@" + mod.Version, dirhash::DefaultHash), "dir", dir);
  return errs;
}

void runVerify(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  if (!args.empty())
    base::Fatalf("go: verify takes no arguments");
  modload::ForceUseModules = true;
  modload::RootMode = modload::NeedRoot;

  std::shared_ptr<modload::ModuleGraph> mg = modload::LoadModGraph(ctx, "");
  const std::vector<module::Version>& buildList = mg->BuildList();
  size_t skip = modload::MainModules ? modload::MainModules->Len() : 1;
  std::vector<module::Version> mods(buildList.begin() + std::min(skip, buildList.size()),
                                    buildList.end());

  // A token per running check; each module answers on a channel of its own, read in order.
  auto sem = golib::MakeChan<golib::Empty>(golib::runtime::GOMAXPROCS(0));
  std::vector<golib::Chan<std::vector<error>>> results;
  results.reserve(mods.size());
  for (const module::Version& mod : mods) {
    auto errsc = golib::MakeChan<std::vector<error>>(1);
    results.push_back(errsc);
    sem.Send({});
    golib::Go([sem, errsc, mod] {
      errsc.Send(verifyMod(mod));
      (void)sem.Recv();
    });
  }
  bool ok = true;
  for (const auto& errsc : results)
    for (const error& err : errsc.Recv()) {
      base::Errorf("%s", err);
      ok = false;
    }
  if (ok)
    golib::fmt::Printf("all modules verified\n");
}

} // namespace

void setupVerify() {
  CmdVerify.Run = runVerify;
  base::AddModCommonFlags(CmdVerify.Flag);
}

} // namespace modcmd
