// Module fetching: a Repo answers for the versions, revisions, go.mod files and zips of one
// module. Direct mode (NewCodeRepo) maps a version-control repository onto module versions:
// semantic-version tags (below the module's sub-directory when it has one), major-version
// suffixes, "+incompatible" versions and pseudo-versions for untagged commits.
#pragma once

#include "cmd/go/internal/modfetch/codehost/codehost.h"
#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/time/time.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace modfetch {

using golib::error;
template <typename T> using Result = golib::Result<T>;

// A module version with its commit time, as ".info" files store it (Name and Short are
// the repository's identifiers).
struct RevInfo {
  std::string Version;
  golib::time::Time Time;
  std::string Name;
  std::string Short;
};

class Repo {
public:
  virtual ~Repo() = default;
  // The go.mod file of a canonical version.
  virtual Result<std::string> GoMod(std::string_view version) = 0;
  virtual Result<std::shared_ptr<RevInfo>> Latest() = 0;
  virtual std::string ModulePath() const = 0;
  // A version or revision ("latest", a branch, a hash) resolved to a module version.
  virtual Result<std::shared_ptr<RevInfo>> Stat(std::string_view rev) = 0;
  // The tagged versions that begin with prefix, in semantic-version order.
  virtual Result<std::vector<std::string>> Versions(std::string_view prefix) = 0;
  // Writes the module zip of a canonical version.
  virtual error Zip(golib::io::Writer& dst, std::string_view version) = 0;
};

// The go.mod of a version without one: "module PATH\n".
std::string LegacyGoMod(std::string_view modPath);

// The direct repository of module path inside code, whose root is the import path root.
Result<std::shared_ptr<Repo>> NewCodeRepo(std::shared_ptr<codehost::Repo> code,
                                          std::string_view codeRoot, std::string_view path);

} // namespace modfetch
