// Records shared by the JSON and template fuzz targets: a package-like record with nested,
// embedded, optional and owned parts.
#pragma once

#include "golib/reflect/reflect.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fuzz_records {

using namespace golib;

// Describe hands reflection each member with its outside name and tag; a member added here stays
// unseen by the decoder and templates until it is registered there too.
struct Module {
  std::string Path, Version;
  time::Time Time;
  bool Main = false;
  static constexpr std::string_view GoType = "modinfo.ModulePublic";
  static void Describe(reflect::Record<Module>& r) {
    r.Field("Path", &Module::Path, ",omitempty");
    r.Field("Version", &Module::Version, ",omitempty");
    // A year outside 0 to 9999 here makes Marshal fail, which the decode target accepts by
    // returning early.
    r.Field("Time", &Module::Time);
    r.Field("Main", &Module::Main, ",omitempty");
  }
};

struct Public {
  std::string Dir, ImportPath;
  int64_t Size = 0;
  uint16_t Mode = 0;
  double Ratio = 0;
  std::vector<std::string> GoFiles;
  // Optional, so an unset list stays distinct from an empty one.
  std::optional<std::vector<int>> Lines;
  std::map<std::string, std::string> ImportMap;
  // Null until set: the template target fills it for the root but not for its dependency, so
  // templates meet both cases.
  std::shared_ptr<Module> Module;
  std::vector<uint8_t> Data;
  static constexpr std::string_view GoType = "load.PackagePublic";
  static void Describe(reflect::Record<Public>& r) {
    r.Field("Dir", &Public::Dir, ",omitempty");
    r.Field("ImportPath", &Public::ImportPath);
    r.Field("Size", &Public::Size, ",omitempty");
    r.Field("Mode", &Public::Mode, ",omitempty");
    r.Field("Ratio", &Public::Ratio, ",omitempty");
    r.Field("GoFiles", &Public::GoFiles, ",omitempty");
    r.Field("Lines", &Public::Lines);
    r.Field("ImportMap", &Public::ImportMap, ",omitempty");
    r.Field("Module", &Public::Module, ",omitempty");
    r.Field("Data", &Public::Data, ",omitempty");
  }
};

struct Package {
  Public P;
  // Owning pointers make Package movable but not copyable.
  std::vector<std::unique_ptr<Package>> Deps;
  std::string Name() const { return P.ImportPath; }
  static constexpr std::string_view GoType = "*load.Package";
  static void Describe(reflect::Record<Package>& r) {
    // Embedded rather than registered as a field named P, so its fields are reached as Package's
    // own, as in Go.
    r.Embed(&Package::P);
    r.Field("Deps", &Package::Deps, ",omitempty");
    r.Method("Name", &Package::Name);
  }
};

} // namespace fuzz_records
