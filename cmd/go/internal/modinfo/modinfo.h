// The module record of go list -m, of a package's Module field, of build information and
// of go mod download -json, with its one-line text form. The module loader fills it.
#pragma once

#include "golib/reflect/reflect.h"
#include "golib/time/time.h"

#include <memory>
#include <string>
#include <vector>

namespace modinfo {

// A problem loading a module.
struct ModuleError {
  std::string Err;
  static constexpr std::string_view GoType = "modinfo.ModuleError";
  static void Describe(golib::reflect::Record<ModuleError>& r);
};

struct ModulePublic {
  std::string Path;                        // module path
  std::string Version;                     // module version (empty for a main module)
  std::vector<std::string> Versions;       // available versions (with -versions)
  std::shared_ptr<ModulePublic> Replace;   // the replacement of this module
  std::shared_ptr<golib::time::Time> Time; // time of the version
  std::shared_ptr<ModulePublic> Update;    // available upgrade (with -u)
  bool Main = false;                       // a main module
  bool Indirect = false;                   // not a direct dependency of the main module
  std::string Dir;                         // directory holding the module's files
  std::string GoMod;                       // path of the go.mod file describing the module
  std::string GoVersion;                   // go version of the module's go.mod
  std::vector<std::string> Retracted;      // retraction rationales (with -retracted)
  std::string Deprecated;                  // deprecation message (with -u)
  std::shared_ptr<ModuleError> Error;      // problem loading the module

  // "path version (retracted) [update] (deprecated) => replacement version [update]".
  std::string String() const;

  static constexpr std::string_view GoType = "modinfo.ModulePublic";
  static void Describe(golib::reflect::Record<ModulePublic>& r);
};

// What ListModules adds to each record.
enum ListMode : int {
  ListU = 1 << 0,
  ListRetracted = 1 << 1,
  ListDeprecated = 1 << 2,
  ListVersions = 1 << 3,
  ListRetractedVersions = 1 << 4,
};

} // namespace modinfo
