// The steps that finish a build: compiling a package into its archive, linking an
// executable, installing a built file, and the go build and go install commands.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/work/action.h"
#include "golib/errors/errors.h"

#include <string>
#include <string_view>
#include <vector>

namespace work {

// The import configuration of a compile: the comment line, an "importmap" line for every
// import written differently from its resolved path, a "packagefile" line per built
// dependency.
std::string compileImportcfg(const Action* a);
// The embed configuration of p as tab-indented JSON, or empty when p embeds nothing.
golib::Result<std::string> embedConfig(const load::Package* p);
// The name a header is also available under in the object directory ("defs_linux_ppc64le.h"
// gives "defs_GOOS_GOARCH.h"), or empty.
std::string headerAlias(std::string_view name, std::string_view goos, std::string_view goarch);
// Whether objects for the target system carry the build ID in a section of their own.
bool buildIDSectionSystem();
// Whether the first 64 bytes of a file are those of an object file or an archive.
bool isObject(std::string_view file);

// The action functions of a compile, a link and an install.
golib::error buildStep(Builder& b, golib::context::Context ctx, Action& a);
golib::error linkStep(Builder& b, golib::context::Context ctx, Action& a);
golib::error BuildInstallFunc(Builder& b, golib::context::Context ctx, Action& a);
// The link of a shared library, the install of a cgo header, and the file beside each
// installed archive of a shared library that names the library.
golib::error linkSharedStep(Builder& b, golib::context::Context ctx, Action& a);
golib::error installHeaderStep(Builder& b, golib::context::Context ctx, Action& a);
golib::error installShlibnameStep(Builder& b, golib::context::Context ctx, Action& a);

// Builds and installs pkgs (the packages of patterns): the body of go install.
void InstallPackages(golib::context::Context ctx, const std::vector<std::string>& patterns,
                     std::vector<load::Package*> pkgs);

extern base::Command CmdBuild, CmdInstall;
// Gives both commands their flags and run functions; called once, with the command table.
void registerBuildCommands();

} // namespace work
