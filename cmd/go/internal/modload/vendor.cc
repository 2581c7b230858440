// Vendor mode: vendor/modules.txt read once into the vendor tables, checked against the
// main go.mod, and the module graph made from it instead of from go.mod files.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

namespace modload {

namespace fmt = golib::fmt;
namespace strings = golib::strings;
using module::Version;

vendorManifest parseVendorManifest(std::string_view data) {
  vendorManifest vm;
  Version mod; // the module the lines below belong to; empty path before the first one
  for (std::string_view line : strings::Split(data, "\n")) {
    if (strings::HasPrefix(line, "# ")) {
      std::vector<std::string> f = strings::Fields(line);
      if (f.size() < 3)
        continue;
      // Index of the field where a replacement arrow may stand: 3 after "# path version", 2 after
      // "# path", where the arrow takes the version's place. For "# m v1.0.0 => ./fork" it is 3,
      // and n below comes to 1.
      size_t rest;
      if (semver::IsValid(f[2])) {
        mod = {std::string(f[1]), std::string(f[2])};
        rest = 3;
      } else if (f[2] == "=>") {
        mod = {std::string(f[1]), ""};
        rest = 2;
      } else {
        // Clearing mod keeps the lines under an unreadable header from being credited to the
        // previous module.
        mod = {};
        continue;
      }
      if (f.size() - rest >= 2 && f[rest] == "=>") {
        // One field after the arrow is a bare path, two are a path and a version. Other shapes
        // record no replacement, but mod stays set for the lines that follow.
        size_t n = f.size() - rest - 1;
        Version repl;
        if (n == 1)
          repl = {std::string(f[rest + 1]), ""};
        else if (n == 2 && semver::IsValid(f[rest + 2]))
          repl = {std::string(f[rest + 1]), std::string(f[rest + 2])};
        else
          continue;
        vm.meta[mod].Replacement = std::move(repl);
        vm.replaced.push_back(mod);
      }
      continue;
    }
    if (mod.Path.empty())
      continue;
    if (auto [annotations, ok] = strings::CutPrefix(line, "## "); ok) {
      // The entry is updated in place, so annotations from several "## " lines of one module add
      // up; unknown ones are ignored.
      vendorMetadata& meta = vm.meta[mod];
      for (std::string_view entry : strings::Split(annotations, ";")) {
        entry = strings::TrimSpace(entry);
        if (entry == "explicit")
          meta.Explicit = true;
        else if (auto [goVersion, isGo] = strings::CutPrefix(entry, "go "); isGo)
          meta.GoVersion = std::string(goVersion);
      }
      continue;
    }
    std::vector<std::string> f = strings::Fields(line);
    if (f.size() != 1 || module::CheckImportPath(f[0]))
      continue;
    vm.pkgModule[std::string(f[0])] = mod;
    // Only a module that supplies a package gets this far, so a header that merely notes a
    // replacement reaches meta and replaced but not list.
    auto it = vm.version.find(mod.Path);
    if (it == vm.version.end() || semver::Compare(it->second, mod.Version) < 0) {
      vm.list.push_back(mod);
      vm.version[mod.Path] = mod.Version;
    }
  }
  return vm;
}

namespace {

vendorManifest& tables() {
  static vendorManifest vm;
  return vm;
}

std::string describe(const Version& m) {
  return m.Version.empty() ? m.Path : m.Path + "@" + m.Version;
}

} // namespace

const vendorManifest& readVendorManifest() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The vendor tree is read as it is on disk: the overlay does not reach into it.
    std::string path = golib::filepath::Join(VendorDir(), "modules.txt");
    auto [data, err] = golib::os::ReadFile(path);
    if (err) {
      // A missing modules.txt is not fatal: the tables stay empty, and checkVendorManifest then
      // compares go.mod with nothing.
      if (!golib::os::IsNotExist(err))
        base::Fatalf("go: %s", err);
      return;
    }
    tables() = parseVendorManifest(data);
    for (const auto& [m, meta] : tables().meta)
      if (!meta.GoVersion.empty())
        recordGoVersionIfAbsent(m, meta.GoVersion);
  });
  return tables();
}

// Compares in both directions: requirements and replacements in go.mod against the tables, then
// explicit and replaced entries of the tables against go.mod. Mismatches gather in problems, so
// one fatal message lists them together.
void checkVendorManifest() {
  const vendorManifest& vm = readVendorManifest();
  const Version& mainModule = MainModules->mustGetSingleMainModule();
  std::shared_ptr<const modFileIndex> index = MainModules->Index(mainModule);
  std::shared_ptr<modfile::File> modFile = MainModules->ModFile(mainModule);
  // Before go 1.14 modules.txt carried no explicit marks, so the checks are looser there. An empty
  // or malformed goVersionV also counts as older, because semver::Compare ranks invalid versions
  // below valid ones.
  bool pre114 = semver::Compare(index->goVersionV, "v1.14") < 0;

  // Looks up without inserting, since the tables are const here; an unlisted module yields default
  // metadata with an empty replacement path.
  auto metaOf = [&vm](const Version& m) {
    auto it = vm.meta.find(m);
    return it == vm.meta.end() ? vendorMetadata{} : it->second;
  };
  std::string problems;
  auto problem = [&problems](const Version& m, const std::string& text) {
    problems += m.Version.empty() ? fmt::Sprintf("\n\t%s: %s", m.Path, text)
                                  : fmt::Sprintf("\n\t%s@%s: %s", m.Path, m.Version, text);
  };

  for (const modfile::Require& r : modFile->Require) {
    if (metaOf(r.Mod).Explicit)
      continue;
    if (!pre114) {
      problem(r.Mod, "is explicitly required in go.mod, but not marked as explicit in "
                     "vendor/modules.txt");
    } else if (auto it = vm.version.find(r.Mod.Path);
               it != vm.version.end() && it->second != r.Mod.Version) {
      problem(r.Mod, fmt::Sprintf(
                         "is explicitly required in go.mod, but vendor/modules.txt indicates %s@%s",
                         r.Mod.Path, it->second));
    }
  }

  for (const modfile::Replace& r : modFile->Replace) {
    Version vr = metaOf(r.Old).Replacement;
    if (vr.Path.empty()) {
      auto it = vm.version.find(r.Old.Path);
      // Older vendor files left out wildcard replacements and those of modules without vendored
      // packages, so below 1.14 a missing mark counts only when exactly this version is listed.
      bool listed = it != vm.version.end() && it->second == r.Old.Version;
      if (!pre114 || (!r.Old.Version.empty() && listed))
        problem(r.Old, "is replaced in go.mod, but not marked as replaced in vendor/modules.txt");
    } else if (vr != r.New) {
      problem(r.Old, fmt::Sprintf("is replaced by %s in go.mod, but marked as replaced by %s in "
                                  "vendor/modules.txt",
                                  describe(r.New), describe(vr)));
    }
  }

  for (const Version& m : vm.list)
    if (metaOf(m).Explicit && !index->require.count(m))
      problem(m, "is marked as explicit in vendor/modules.txt, but not explicitly required in "
                 "go.mod");

  // Starting from the tables catches a replacement that go.mod no longer has, which the loop over
  // modFile->Replace can't see.
  for (const Version& m : vm.replaced) {
    Version r = Replacement(m);
    Version vr = metaOf(m).Replacement;
    if (r.Path.empty())
      problem(m, "is marked as replaced in vendor/modules.txt, but not replaced in go.mod");
    else if (r != vr)
      problem(m, fmt::Sprintf("is marked as replaced by %s in vendor/modules.txt, but replaced by "
                              "%s in go.mod",
                              describe(vr), describe(r)));
  }

  if (!problems.empty())
    base::Fatalf("go: inconsistent vendoring in %s:%s\n\n\tTo ignore the vendor directory, use "
                 "-mod=readonly or -mod=mod.\n\tTo sync the vendor directory, run:\n\t\tgo mod "
                 "vendor",
                 MainModules->ModRoot(mainModule), problems);
}

// Runs under graphOnce, so a vendorList passed to a later call has no effect.
void Requirements::initVendor(const std::vector<Version>& vendorList) const {
  std::call_once(graphOnce, [&] {
    if (MainModules->Len() != 1)
      golib::runtime::Panic("There should be exactly one main module in Vendor mode.");
    const Version& mainModule = MainModules->versions[0];
    auto mg = std::make_shared<ModuleGraph>();
    mg->g = std::make_unique<mvs::Graph>(
        [](const std::string& a, const std::string& b) { return cmpVersion(a, b); },
        MainModules->Versions());
    if (pruning == pruningOn) {
      // Every vendored module must be a root: the vendor tree holds no go.mod files to
      // follow.
      bool inconsistent = false;
      for (const Version& m : vendorList) {
        auto [v, ok] = rootSelected(m.Path);
        if (!ok || v != m.Version) {
          base::Errorf("go: vendored module %v should be required explicitly in go.mod", m);
          inconsistent = true;
        }
      }
      if (inconsistent)
        base::Fatalf("go: %v", goModNeedsUpdate());
      mg->g->Require(mainModule, rootModules);
    } else {
      // The vendor list stands for the go.mod files the unpruned graph would follow.
      Version vendorMod{"vendor/modules.txt", ""};
      std::vector<Version> reqs = rootModules;
      reqs.push_back(vendorMod);
      mg->g->Require(mainModule, std::move(reqs));
      mg->g->Require(vendorMod, vendorList);
    }
    std::lock_guard lock(graphMu);
    graph = mg;
    graphErr = nullptr;
  });
}

} // namespace modload
