// go mod init: a new go.mod in the current directory for the named (or inferred) module,
// with the requirements of a legacy manifest found there.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/modconv/modconv.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

namespace modcmd {

base::Command CmdInit("go mod init [module-path]", "initialize new module in current directory",
                      R"(
Init writes a new go.mod for the named module in the current directory, with the go
version of this toolchain; the file must not exist yet. Without an argument the module
path is inferred from the import comments of the directory's Go files or from its place
in GOPATH.

When the directory holds the lock file of an older dependency tool (Gopkg.lock, GLOCKFILE,
Godeps/Godeps.json, dependencies.tsv, glide.lock, vendor.conf, vendor.yml, vendor/manifest
or vendor/vendor.json), init copies its requirements, each revision resolved to a module
version.
)");

namespace {

namespace filepath = golib::filepath;

// The module of an import path at a revision: the path itself when it is a module, else the
// nearest enclosing path that is. The error is the one for the whole path.
golib::Result<module::Version> resolveLegacy(golib::context::Context ctx, const std::string& path,
                                             const std::string& rev) {
  golib::error first;
  for (std::string p = path;;) {
    auto [info, err] = modload::Query(ctx, p, rev, "none", nullptr);
    if (!err)
      return {{p, info->Version}, nullptr};
    if (!first)
      first = err;
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
      return {{}, first};
    p.resize(slash);
  }
}

golib::Result<std::string> convertLegacyConfig(golib::context::Context ctx, modfile::File& f,
                                               const std::string& root) {
  for (const modconv::Converter& c : modconv::Converters()) {
    std::string file = filepath::Join(root, c.name);
    auto [data, err] = golib::os::ReadFile(file);
    if (err)
      continue;
    auto resolve = [ctx](const std::string& path, const std::string& rev) {
      return resolveLegacy(ctx, path, rev);
    };
    return {c.name, modconv::ConvertLegacyConfig(f, filepath::ToSlash(file), data, resolve)};
  }
  return {"", nullptr};
}

void runInit(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  if (args.size() > 1)
    base::Fatalf("go: 'go mod init' accepts at most one argument");
  std::string modPath = args.empty() ? "" : args[0];
  modload::ForceUseModules = true;
  modload::ConvertLegacyConfig = convertLegacyConfig;
  modload::CreateModFile(ctx, modPath);
}

} // namespace

void setupInit() {
  CmdInit.Run = runInit;
  base::AddModCommonFlags(CmdInit.Flag);
}

} // namespace modcmd
