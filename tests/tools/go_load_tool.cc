// go-load-tool [-tags LIST] [-compiler NAME] [-main] [-errors|-test] [-buildinfo] [-embed]
//              PATTERN...
// Loads the patterns in GOPATH mode as the go command's loader does and prints each
// package record as go list -json prints it (tab-indented JSON, one record after another).
// -errors prints instead, per package, "PATH error: TEXT" and "PATH deperror: TEXT" lines
// (the texts as commands report them, "(cycle)" after the word for import cycles); -test
// prints the resolved test imports of each package, then lists the packages that tests of
// the loaded ones need, one import path a line.
// -buildinfo adds a main package's build information after its record, -embed the files of
// each //go:embed pattern ("embed PATTERN: FILE...").
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  cfg::Init();
  cfg::ModulesEnabled = false;
  load::PackageOpts opts;
  bool buildinfo = false, test = false, errors = false, embed = false;
  std::vector<std::string> patterns;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-tags" && i + 1 < argc)
      cfg::BuildContext.BuildTags = golib::strings::Split(argv[++i], ",");
    else if (a == "-compiler" && i + 1 < argc)
      cfg::BuildContext.Compiler = argv[++i];
    else if (a == "-buildinfo")
      buildinfo = true;
    else if (a == "-main")
      opts.MainOnly = true;
    else if (a == "-test")
      test = true;
    else if (a == "-errors")
      errors = true;
    else if (a == "-embed")
      embed = true;
    else
      patterns.push_back(a);
  }
  auto ctx = golib::context::Background();
  std::vector<load::Package*> pkgs = load::PackagesAndErrors(ctx, opts, patterns);
  if (test) {
    for (const load::Package* p : pkgs)
      std::printf("%s resolves test imports to: %s\n", p->ImportPath.c_str(),
                  golib::strings::Join(p->Resolve(p->TestImports), " ").c_str());
    for (const load::Package* p : load::TestPackageList(ctx, opts, pkgs))
      std::printf("%s\n", p->ImportPath.c_str());
    return 0;
  }
  auto printError = [](const load::Package* p, const char* word, const load::PackageError& e) {
    std::printf("%s %s%s: %s\n", p->ImportPath.c_str(), word, e.IsImportCycle ? " (cycle)" : "",
                e.Error().c_str());
  };
  for (const load::Package* p : pkgs) {
    if (errors) {
      if (p->Error)
        printError(p, "error", *p->Error);
      for (const auto& e : p->DepsErrors)
        printError(p, "deperror", *e);
      continue;
    }
    auto [text, err] = golib::json::MarshalIndent(*p, "", "\t");
    if (err) {
      std::fprintf(stderr, "go-load-tool: %s\n", err.Error().c_str());
      return 2;
    }
    std::printf("%s\n", text.c_str());
    if (buildinfo && p->Name == "main")
      std::printf("buildinfo %s:\n%s", p->ImportPath.c_str(), p->Internal.BuildInfo.c_str());
    if (embed)
      for (const auto& [pattern, files] : p->Internal.Embed)
        std::printf("embed %s: %s\n", pattern.c_str(), golib::strings::Join(files, " ").c_str());
  }
  return 0;
}
