// `go list -json ./...` and `go list -f` over many packages: 10,000 package-sized records
// encoded as tab-indented JSON by golib, beside nlohmann-json's own indented dump of the
// same values (the tree built beforehand, so only the writing is timed), and a three-field
// template executed over each record.
#include "golib/encoding/json/json.h"
#include "golib/text/template/template.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace golib;

namespace {

struct Module {
  std::string Path, Version, Dir, GoMod, GoVersion;
  bool Main = false;
  static constexpr std::string_view GoType = "modinfo.ModulePublic";
  // Describe registers each field by name, member pointer and tag, so a member added to the struct
  // also needs a line here. The omitempty tags matter for the comparison: tree_of leaves out the
  // same unset fields by hand.
  static void Describe(reflect::Record<Module>& r) {
    r.Field("Path", &Module::Path, ",omitempty");
    r.Field("Version", &Module::Version, ",omitempty");
    r.Field("Main", &Module::Main, ",omitempty");
    r.Field("Dir", &Module::Dir, ",omitempty");
    r.Field("GoMod", &Module::GoMod, ",omitempty");
    r.Field("GoVersion", &Module::GoVersion, ",omitempty");
  }
};

struct Package {
  std::string Dir, ImportPath, Name, Doc, Target, Root;
  std::shared_ptr<Module> Module;
  std::vector<std::string> Match;
  bool Standard = false, DepOnly = false, Stale = false;
  std::string StaleReason;
  std::vector<std::string> GoFiles, IgnoredGoFiles, Imports, Deps, TestGoFiles, TestImports;
  std::map<std::string, std::string> ImportMap;
  static constexpr std::string_view GoType = "load.PackagePublic";
  // Registration order differs from declaration order: ImportMap is declared last but registered
  // between Imports and Deps. Target, Standard and DepOnly are registered although packages()
  // leaves them at their defaults.
  static void Describe(reflect::Record<Package>& r) {
    r.Field("Dir", &Package::Dir, ",omitempty");
    r.Field("ImportPath", &Package::ImportPath, ",omitempty");
    r.Field("Name", &Package::Name, ",omitempty");
    r.Field("Doc", &Package::Doc, ",omitempty");
    r.Field("Target", &Package::Target, ",omitempty");
    r.Field("Root", &Package::Root, ",omitempty");
    r.Field("Module", &Package::Module, ",omitempty");
    r.Field("Match", &Package::Match, ",omitempty");
    r.Field("Standard", &Package::Standard, ",omitempty");
    r.Field("DepOnly", &Package::DepOnly, ",omitempty");
    r.Field("Stale", &Package::Stale, ",omitempty");
    r.Field("StaleReason", &Package::StaleReason, ",omitempty");
    r.Field("GoFiles", &Package::GoFiles, ",omitempty");
    r.Field("IgnoredGoFiles", &Package::IgnoredGoFiles, ",omitempty");
    r.Field("Imports", &Package::Imports, ",omitempty");
    r.Field("ImportMap", &Package::ImportMap, ",omitempty");
    r.Field("Deps", &Package::Deps, ",omitempty");
    r.Field("TestGoFiles", &Package::TestGoFiles, ",omitempty");
    r.Field("TestImports", &Package::TestImports, ",omitempty");
  }
};

// The records are built on the first call and shared read-only afterwards. Each benchmark calls
// this before its timed loop, so construction is never measured.
const std::vector<Package>& packages() {
  static const std::vector<Package> all = [] {
    auto mod = std::make_shared<Module>();
    mod->Path = "example.com/big";
    mod->Main = true;
    mod->Dir = "/home/user/big";
    mod->GoMod = "/home/user/big/go.mod";
    mod->GoVersion = "1.22";
    std::vector<Package> v(10000);
    for (size_t i = 0; i < v.size(); ++i) {
      Package& p = v[i];
      std::string n = std::to_string(i);
      p.ImportPath = "example.com/big/pkg" + n;
      p.Dir = "/home/user/big/pkg" + n;
      p.Name = "pkg" + n;
      p.Doc = "Package pkg" + n + " does <thing> & more.";
      p.Root = "/home/user/big";
      // Every record points at the one Module, so a change made through one of them would show in
      // all 10,000.
      p.Module = mod;
      p.Match = {"./..."};
      // True for i = 0, 3, ..., 9999, which is 3,334 records; the others keep an empty
      // StaleReason.
      p.Stale = i % 3 == 0;
      if (p.Stale)
        p.StaleReason = "build ID mismatch";
      for (int f = 0; f < 6; ++f)
        p.GoFiles.push_back("file" + std::to_string(f) + ".go");
      p.IgnoredGoFiles = {"zz_windows.go"};
      // The first four imports are the next packages in the list, wrapping at the end: record 9998
      // imports pkg9999, pkg0, pkg1 and pkg2. The last four are standard library names.
      for (int k = 0; k < 8; ++k)
        p.Imports.push_back(k < 4 ? "example.com/big/pkg" + std::to_string((i + k + 1) % 10000)
                                  : std::string(k == 4   ? "fmt"
                                                : k == 5 ? "os"
                                                : k == 6 ? "strings"
                                                         : "sort"));
      // Deps starts as a copy of the eight finished Imports and gains six more names, 14 in all,
      // so this has to follow the loop above.
      p.Deps = p.Imports;
      p.Deps.insert(p.Deps.end(), {"errors", "internal/abi", "io", "runtime", "sync", "unsafe"});
      p.TestGoFiles = {p.Name + "_test.go"};
      p.TestImports = {"testing"};
      if (i % 10 == 0)
        p.ImportMap = {{"old/path", "example.com/big/vendor/old/path"}};
    }
    return v;
  }();
  return all;
}

// Builds by hand the tree that matches a record's set fields. A field newly filled in packages()
// must be added here too, or the two encoders no longer write the same values. The record's Module
// must be non-null, as it is dereferenced unchecked.
nlohmann::json tree_of(const Package& p) {
  nlohmann::json j;
  j["Dir"] = p.Dir;
  j["ImportPath"] = p.ImportPath;
  j["Name"] = p.Name;
  j["Doc"] = p.Doc;
  j["Root"] = p.Root;
  j["Module"] = {{"Path", p.Module->Path},
                 {"Main", p.Module->Main},
                 {"Dir", p.Module->Dir},
                 {"GoMod", p.Module->GoMod},
                 {"GoVersion", p.Module->GoVersion}};
  j["Match"] = p.Match;
  // Stands in for omitempty: a false Stale and its empty reason get no keys at all.
  if (p.Stale) {
    j["Stale"] = true;
    j["StaleReason"] = p.StaleReason;
  }
  j["GoFiles"] = p.GoFiles;
  j["IgnoredGoFiles"] = p.IgnoredGoFiles;
  j["Imports"] = p.Imports;
  if (!p.ImportMap.empty())
    j["ImportMap"] = p.ImportMap;
  j["Deps"] = p.Deps;
  j["TestGoFiles"] = p.TestGoFiles;
  j["TestImports"] = p.TestImports;
  return j;
}

// One iteration encodes all the records, so the reported time is for 10,000 of them. Growing the
// output string is timed as well, here and in the nlohmann run alike.
void BM_EncodeIndented(benchmark::State& state) {
  const auto& all = packages();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    for (const Package& p : all) {
      auto [text, err] = json::MarshalIndent(p, "", "\t");
      out += text;
      out += '\n';
    }
    // Overwritten rather than summed, so the counter is the size of one pass however many
    // iterations run.
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeIndented)->Unit(benchmark::kMillisecond);

void BM_NlohmannDumpIndented(benchmark::State& state) {
  // nlohmann::json keeps object keys sorted, so its output lists the fields in another order than
  // Describe registers them.
  std::vector<nlohmann::json> trees;
  for (const Package& p : packages())
    trees.push_back(tree_of(p));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    for (const auto& j : trees) {
      // An indent of 1 with a tab as the fill character gives one tab per nesting level.
      out += j.dump(1, '\t');
      out += '\n';
    }
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NlohmannDumpIndented)->Unit(benchmark::kMillisecond);

void BM_TemplateThreeFields(benchmark::State& state) {
  const auto& all = packages();
  template_::Template t("main");
  // Parsing happens once, outside the timing. After SkipWithError the loop below runs no
  // iterations, so a template that failed to parse is never executed.
  if (t.Parse("{{.ImportPath}} {{.Name}} {{.Module.Path}}"))
    state.SkipWithError("parse failed");
  for (auto _ : state) {
    std::string out;
    for (const Package& p : all) {
      // Record 7 yields "example.com/big/pkg7 pkg7 example.com/big"; the last field is reached
      // through the shared Module pointer.
      t.Execute(out, p);
      out += '\n';
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_TemplateThreeFields)->Unit(benchmark::kMillisecond);

} // namespace
