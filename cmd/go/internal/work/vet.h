// The vet step: the configuration a compile leaves for the vet tool, the settings of the
// commands that run vet, and the compile step's optional outputs kept in the build cache.
#pragma once

#include "cmd/go/internal/work/action.h"
#include "golib/reflect/reflect.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace work {

// What the vet tool reads from "vet.cfg": the package's files and the archives and vet facts
// of its dependencies.
struct vetConfig {
  std::string ID, Compiler, Dir, ImportPath;
  std::vector<std::string> GoFiles, NonGoFiles, IgnoredFiles;
  std::map<std::string, std::string> ImportMap, PackageFile;
  std::map<std::string, bool> Standard;
  std::optional<std::map<std::string, std::string>> PackageVetx; // set by the vet step
  bool VetxOnly = false;
  std::string VetxOutput;
  bool SucceedOnTypecheckFailure = false;

  static constexpr std::string_view GoType = "work.vetConfig";
  static void Describe(golib::reflect::Record<vetConfig>& r);
};

// The vet tool a command chose (empty: the "vet" tool of the tool directory), the flags it
// passes on, and whether the user gave them.
extern std::string VetTool;
extern std::vector<std::string> VetFlags;
extern bool VetExplicit;

// The vet configuration of a's package from the source files its compile hands on.
std::shared_ptr<vetConfig> buildVetConfig(const Action* a,
                                          const std::vector<std::string>& srcfiles);

// The vet action's function.
golib::error vetStep(Builder& b, golib::context::Context ctx, Action& a);

} // namespace work
