// go-modload-tool [-mod=MODE] [-modfile=FILE] [-cmd "NAME"] [-force] [-noroot|-needroot]
//                 [-allow-missing] COMMAND [ARG...]
// Runs the module loader the way a go command would (the go.work search first, then module
// initialisation) and prints what it decided. -cmd sets the command name ("mod tidy"), -force
// forces module mode, -noroot and -needroot choose the root mode. Commands:
//   init               "mode: module" or "mode: gopath", the roots, -mod and its reason
//   env                the version-control variables initialisation sets
//   will               whether module mode would be enabled (before initialising)
//   load               the main modules, the go version, pruning and the root requirements
//   graph [GOVERSION]  the build list of the module graph, one module a line
//   convert on|off     the build list, the requirements converted to the other pruning and
//                      their build list
//   write [-add P@V]... [-direct P]... [-clobber]
//                      rebuilds the roots with the modules added (with -direct, the
//                      paths that packages import directly) and writes go.mod;
//                      -clobber changes go.mod on disk after it was read, as another
//                      process would
//   replacement P@V    the replacement of a module version
//   mod-init [PATH]    go mod init
//   work-init DIR...   go work init
//   work-use DIR       adds a use of DIR to the go.work file in use and writes it
//   query [-current V] [-any] PATH QUERY
//                      the version a query chooses (-any: without the exclusion and
//                      retraction filter)
//   allowed P@V        whether exclusions and retractions allow a version
//   deprecation PATH   the deprecation text of the module's latest go.mod
//   short TEXT         a rationale as error messages show it
//   die                the message for a missing main module
//   pattern [-packages] [-repeat] PATTERN QUERY
//                      the modules QueryPattern (with -packages QueryPackages) chooses for
//                      a package pattern, current versions from the module graph;
//                      -repeat runs the same query twice
//   resolve [-graph] PKG  the module and directory providing an import (-graph: the
//                      whole module graph rather than the roots first)
//   find PKG           the module to add for a missing import
//   edit [-add P@V]... [-must P@V]...
//                      EditBuildList: whether the selection changed, then the new roots
//   list [-u] [-versions] [-retracted] [-deprecated] [-json] [ARG...]
//                      ListModules: each record's text form (with "error: E" after a
//                      record with an error) or its indented JSON form
//   modinfo PATH       ModuleInfo: the record's text form and its error, or "nil"
//   packages [-resolve] [-tests] [-allow-errors] [-silence] [-tidy] [-anytags] [-v]
//            [-go V] [-compat V] [-main M] [-why P]... [-info P]... PATTERN...
//                      LoadPackages: "match PATTERN: PKG..." per pattern, then each loaded
//                      package as "PKG MODULE DIR" ("-" for none) and its error; -why prints
//                      the import chain of a package, -info its module record
//   match-in-module PATTERN M@V
//                      MatchInModule: the packages of that module version the pattern
//                      matches, one a line, then "error: E" for each problem
//   vendor-parse FILE  the tables read from a vendor/modules.txt: "list M", "pkg P M",
//                      "meta M [explicit] [go V] [=> R]", "replaced M"
// Loader errors stop the tool as they stop the go command ("go: ..." and status 1).
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/imports/imports.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using golib::error;

namespace {

void printBuildList(const std::vector<module::Version>& list, const char* prefix) {
  for (const module::Version& m : list)
    std::printf("%s%s\n", prefix, m.String().c_str());
}

const char* pruningName(modload::modPruning p) {
  switch (p) {
  case modload::pruningOn:
    return "on";
  case modload::pruningOff:
    return "off";
  case modload::pruningWorkspace:
    return "workspace";
  }
  return "?";
}

module::Version parseVersion(std::string_view s) {
  auto c = golib::strings::Cut(s, "@");
  return {std::string(c.before), std::string(c.after)};
}

std::string describe(const module::Version& m) {
  return m.Version.empty() ? m.Path : m.String();
}

void printVendorManifest(const modload::vendorManifest& vm) {
  for (const module::Version& m : vm.list)
    std::printf("list %s\n", describe(m).c_str());
  std::map<std::string, module::Version> pkgs(vm.pkgModule.begin(), vm.pkgModule.end());
  for (const auto& [p, m] : pkgs)
    std::printf("pkg %s %s\n", p.c_str(), describe(m).c_str());
  std::map<std::string, std::string> metas;
  for (const auto& [m, meta] : vm.meta) {
    std::string line = describe(m);
    if (meta.Explicit)
      line += " explicit";
    if (!meta.GoVersion.empty())
      line += " go " + meta.GoVersion;
    if (!meta.Replacement.Path.empty())
      line += " => " + describe(meta.Replacement);
    metas[describe(m)] = line;
  }
  for (const auto& [k, line] : metas)
    std::printf("meta %s\n", line.c_str());
  for (const module::Version& m : vm.replaced)
    std::printf("replaced %s\n", describe(m).c_str());
}

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: go-modload-tool [flags] COMMAND [ARG...]\n");
  std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
  cfg::Init();
  base::InitGOFLAGS();
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t i = 0;
  for (; i < args.size() && golib::strings::HasPrefix(args[i], "-"); i++) {
    const std::string& a = args[i];
    if (golib::strings::HasPrefix(a, "-mod=")) {
      cfg::BuildMod = a.substr(5);
      cfg::BuildModExplicit = true;
    } else if (golib::strings::HasPrefix(a, "-modfile=")) {
      cfg::ModFile = a.substr(9);
    } else if (a == "-cmd" && i + 1 < args.size()) {
      cfg::CmdName = args[++i];
    } else if (a == "-force") {
      modload::ForceUseModules = true;
    } else if (a == "-noroot") {
      modload::RootMode = modload::NoRoot;
    } else if (a == "-needroot") {
      modload::RootMode = modload::NeedRoot;
    } else if (a == "-allow-missing") {
      modload::AllowMissingModuleImports();
    } else {
      usage();
    }
  }
  if (i == args.size())
    usage();
  std::string cmd = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  auto ctx = golib::context::Background();

  if (cmd == "will") {
    std::printf("%s\n", modload::WillBeEnabled() ? "true" : "false");
    return 0;
  }
  if (cmd == "short") {
    if (rest.size() != 1)
      usage();
    std::printf("%s\n", modload::ShortMessage(rest[0], "(empty)").c_str());
    return 0;
  }
  if (cmd == "vendor-parse") {
    if (rest.size() != 1)
      usage();
    auto [data, err] = golib::os::ReadFile(rest[0]);
    if (err)
      base::Fatalf("go: %v", err);
    printVendorManifest(modload::parseVendorManifest(data));
    return 0;
  }
  if (cmd == "mod-init") {
    modload::ForceUseModules = true;
    if (cfg::CmdName.empty())
      cfg::CmdName = "mod init";
    modload::CreateModFile(ctx, rest.empty() ? "" : rest[0]);
    base::Exit();
  }
  if (cmd == "work-init") {
    modload::ForceUseModules = true;
    if (cfg::CmdName.empty())
      cfg::CmdName = "work init";
    modload::CreateWorkFile(ctx, golib::filepath::Join(base::Cwd(), "go.work"), rest);
    base::Exit();
  }

  modload::InitWorkfile();
  if (cmd == "work-use") {
    if (rest.size() != 1)
      usage();
    std::string path = modload::WorkFilePath();
    auto [wf, err] = modload::ReadWorkFile(path);
    if (err)
      base::Fatalf("go: %v", err);
    if (error aerr = wf->AddUse(modload::ToDirectoryPath(rest[0]), ""))
      base::Fatalf("go: %v", aerr);
    modload::UpdateWorkFile(*wf);
    if (error werr = modload::WriteWorkFile(path, *wf))
      base::Fatalf("go: %v", werr);
    base::Exit();
  }

  modload::Init();
  if (cmd == "init") {
    std::printf("mode: %s\n", cfg::ModulesEnabled ? "module" : "gopath");
    if (modload::HasModRoot())
      std::printf("root: %s\n", golib::filepath::Dir(modload::ModFilePath()).c_str());
    if (!modload::WorkFilePath().empty())
      std::printf("work: %s\n", modload::WorkFilePath().c_str());
    if (cfg::ModulesEnabled)
      std::printf("mod: %s\n", cfg::BuildMod.c_str());
    if (!cfg::BuildModReason.empty())
      std::printf("reason: %s\n", cfg::BuildModReason.c_str());
  } else if (cmd == "env") {
    for (const char* v : {"GIT_TERMINAL_PROMPT", "GIT_SSH_COMMAND", "GCM_INTERACTIVE"})
      std::printf("%s=%s\n", v, golib::os::Getenv(v).c_str());
  } else if (cmd == "die") {
    modload::die();
  } else if (cmd == "load") {
    auto rs = modload::LoadModFile(ctx);
    for (const module::Version& m : modload::MainModules->Versions())
      std::printf("main: %s %s\n", m.Path.c_str(), modload::MainModules->ModRoot(m).c_str());
    std::printf("go: %s\n", modload::MainModules->GoVersion().c_str());
    std::printf("pruning: %s\n", pruningName(rs->pruning));
    for (const module::Version& m : rs->rootModules)
      std::printf("root: %s%s\n", m.String().c_str(), rs->IsDirect(m.Path) ? " direct" : "");
    std::printf("mod: %s\n", cfg::BuildMod.c_str());
    if (!cfg::BuildModReason.empty())
      std::printf("reason: %s\n", cfg::BuildModReason.c_str());
  } else if (cmd == "graph") {
    auto mg = modload::LoadModGraph(ctx, rest.empty() ? "" : rest[0]);
    printBuildList(mg->BuildList(), "");
  } else if (cmd == "convert") {
    if (rest.size() != 1 || (rest[0] != "on" && rest[0] != "off"))
      usage();
    auto rs = modload::LoadModFile(ctx);
    auto [mg, err] = rs->Graph(ctx);
    if (err)
      base::Fatalf("go: %v", err);
    printBuildList(mg->BuildList(), "before: ");
    auto [converted, cerr] =
        modload::changePruning(ctx, rs, rest[0] == "on" ? modload::pruningOn : modload::pruningOff);
    if (cerr)
      base::Fatalf("go: %v", cerr);
    std::printf("pruning: %s\n", pruningName(converted->pruning));
    printBuildList(converted->rootModules, "root: ");
    auto [mg2, err2] = converted->Graph(ctx);
    if (err2)
      base::Fatalf("go: %v", err2);
    printBuildList(mg2->BuildList(), "after: ");
  } else if (cmd == "write") {
    std::vector<module::Version> add;
    std::set<std::string, std::less<>> direct;
    bool setDirect = false, clobber = false;
    for (size_t j = 0; j < rest.size(); j++) {
      if (rest[j] == "-add" && j + 1 < rest.size())
        add.push_back(parseVersion(rest[++j]));
      else if (rest[j] == "-direct" && j + 1 < rest.size())
        setDirect = direct.insert(rest[++j]).second;
      else if (rest[j] == "-clobber")
        clobber = true;
      else
        usage();
    }
    auto rs = modload::LoadModFile(ctx);
    if (!add.empty()) {
      auto [rebuilt, err] = modload::rebuildRoots(ctx, rs->direct, rs, {}, add, false);
      if (err)
        base::Fatalf("go: %v", err);
      modload::requirements = rebuilt;
    }
    if (setDirect)
      modload::requirements = modload::newRequirements(modload::requirements->pruning,
                                                       modload::requirements->rootModules, direct);
    if (clobber) {
      std::string gomod = modload::ModFilePath();
      auto [data, err] = golib::os::ReadFile(gomod);
      if (err || golib::os::WriteFile(gomod, data + "// edited elsewhere\n", 0666))
        base::Fatalf("go-modload-tool: cannot change %s", gomod);
    }
    if (error err = modload::commitRequirements(ctx))
      base::Fatalf("go: %v", err);
  } else if (cmd == "query") {
    std::string current;
    modload::AllowedFunc allowed = modload::CheckAllowed;
    size_t j = 0;
    for (; j < rest.size() && golib::strings::HasPrefix(rest[j], "-"); j++) {
      if (rest[j] == "-current" && j + 1 < rest.size())
        current = rest[++j];
      else if (rest[j] == "-any")
        allowed = nullptr;
      else
        usage();
    }
    if (rest.size() - j != 2)
      usage();
    modload::LoadModFile(ctx);
    auto [rev, err] = modload::Query(ctx, rest[j], rest[j + 1], current, allowed);
    if (err)
      base::Fatalf("go: %v", err);
    std::printf("%s %s\n", rest[j].c_str(), rev->Version.c_str());
  } else if (cmd == "pattern") {
    bool packages = false, repeat = false;
    size_t j = 0;
    for (; j < rest.size() && golib::strings::HasPrefix(rest[j], "-"); j++) {
      if (rest[j] == "-packages")
        packages = true;
      else if (rest[j] == "-repeat")
        repeat = true;
      else
        usage();
    }
    if (rest.size() - j != 2)
      usage();
    auto rs = modload::LoadModFile(ctx);
    auto [loaded, gerr] = rs->Graph(ctx);
    if (gerr)
      base::Fatalf("go: %v", gerr);
    std::shared_ptr<modload::ModuleGraph> mg = loaded;
    auto current = [mg](const std::string& p) { return mg->Selected(p); };
    for (int n = repeat ? 2 : 1; n > 0; n--) {
      if (packages) {
        auto [res, err] =
            modload::QueryPackages(ctx, rest[j], rest[j + 1], current, modload::CheckAllowed);
        if (err) {
          base::Errorf("go: %v", err);
          continue;
        }
        for (const auto& r : res)
          std::printf("%s %s\n", describe(r.Mod).c_str(),
                      golib::strings::Join(r.Packages, " ").c_str());
        continue;
      }
      auto [res, err] =
          modload::QueryPattern(ctx, rest[j], rest[j + 1], current, modload::CheckAllowed);
      if (err) {
        base::Errorf("go: %v", err);
        continue;
      }
      for (const auto& r : res.pkgMods)
        std::printf("%s %s\n", describe(r.Mod).c_str(),
                    golib::strings::Join(r.Packages, " ").c_str());
      if (res.modOnly)
        std::printf("module only: %s\n", describe(res.modOnly->Mod).c_str());
    }
  } else if (cmd == "edit") {
    std::vector<module::Version> add, must;
    for (size_t j = 0; j < rest.size(); j++) {
      if (rest[j] == "-add" && j + 1 < rest.size())
        add.push_back(parseVersion(rest[++j]));
      else if (rest[j] == "-must" && j + 1 < rest.size())
        must.push_back(parseVersion(rest[++j]));
      else
        usage();
    }
    modload::LoadModFile(ctx);
    auto [changed, err] = modload::EditBuildList(ctx, add, must);
    if (err)
      base::Fatalf("go: %v", err);
    std::printf("changed: %s\n", changed ? "true" : "false");
    printBuildList(modload::requirements->rootModules, "root: ");
  } else if (cmd == "resolve") {
    bool graph = !rest.empty() && rest[0] == "-graph";
    if (rest.size() != (graph ? 2u : 1u))
      usage();
    auto rs = modload::LoadModFile(ctx);
    std::shared_ptr<modload::ModuleGraph> mg;
    if (graph) {
      auto [g, err] = rs->Graph(ctx);
      if (err)
        base::Fatalf("go: %v", err);
      mg = g;
    }
    auto [r, err] = modload::resolveImportInModules(ctx, rest.back(), rs, mg);
    if (err)
      base::Fatalf("go: %v", err);
    std::printf("%s %s\n", r.mod.Path.empty() ? "-" : describe(r.mod).c_str(),
                r.dir.empty() ? "-" : r.dir.c_str());
    for (const module::Version& m : r.altMods)
      std::printf("alt %s\n", describe(m).c_str());
  } else if (cmd == "find") {
    if (rest.size() != 1)
      usage();
    auto rs = modload::LoadModFile(ctx);
    auto [m, err] = modload::findModuleForImport(ctx, rest[0], rs);
    if (err)
      base::Fatalf("go: %v", err);
    std::printf("%s\n", describe(m).c_str());
  } else if (cmd == "allowed") {
    if (rest.size() != 1)
      usage();
    modload::LoadModFile(ctx);
    if (error err = modload::CheckAllowed(ctx, parseVersion(rest[0])))
      base::Fatalf("go: %v", err);
    std::printf("allowed\n");
  } else if (cmd == "deprecation") {
    if (rest.size() != 1)
      usage();
    modload::LoadModFile(ctx);
    auto [text, err] = modload::CheckDeprecation(ctx, {rest[0], "v0.0.0"});
    if (err)
      base::Fatalf("go: %v", err);
    std::printf("deprecated: %s\n", text.c_str());
  } else if (cmd == "list") {
    int mode = 0;
    bool json = false;
    size_t j = 0;
    for (; j < rest.size() && golib::strings::HasPrefix(rest[j], "-"); j++) {
      if (rest[j] == "-u")
        mode |= modinfo::ListU | modinfo::ListDeprecated;
      else if (rest[j] == "-versions")
        mode |= modinfo::ListVersions;
      else if (rest[j] == "-retracted")
        mode |= modinfo::ListRetracted | modinfo::ListRetractedVersions;
      else if (rest[j] == "-deprecated")
        mode |= modinfo::ListDeprecated;
      else if (rest[j] == "-json")
        json = true;
      else
        usage();
    }
    std::vector<std::string> args(rest.begin() + long(j), rest.end());
    auto [mods, err] = modload::ListModules(ctx, args, modinfo::ListMode(mode));
    for (const auto& m : mods) {
      if (json) {
        auto [text, jerr] = golib::json::MarshalIndent(*m, "", "\t");
        if (jerr)
          base::Fatalf("go: %v", jerr);
        std::printf("%s\n", text.c_str());
        continue;
      }
      std::string line = m->String();
      if (mode & modinfo::ListVersions)
        for (const std::string& v : m->Versions)
          line += " " + v;
      std::printf("%s\n", line.c_str());
      if (m->Error)
        std::printf("error: %s\n", m->Error->Err.c_str());
    }
    if (err)
      base::Fatalf("go: %v", err);
  } else if (cmd == "packages") {
    modload::PackageOpts opts;
    std::vector<std::string> why, info;
    size_t j = 0;
    for (; j < rest.size() && golib::strings::HasPrefix(rest[j], "-"); j++) {
      const std::string& a = rest[j];
      bool more = j + 1 < rest.size();
      if (a == "-resolve")
        opts.ResolveMissingImports = true;
      else if (a == "-tests")
        opts.LoadTests = true;
      else if (a == "-allow-errors")
        opts.AllowErrors = true;
      else if (a == "-silence")
        opts.SilencePackageErrors = true;
      else if (a == "-tidy")
        opts.Tidy = true;
      else if (a == "-anytags")
        opts.Tags = &imports::AnyTags();
      else if (a == "-v")
        cfg::BuildV = true;
      else if (a == "-go" && more)
        opts.GoVersion = rest[++j];
      else if (a == "-compat" && more)
        opts.TidyCompatibleVersion = rest[++j];
      else if (a == "-main" && more)
        opts.MainModule = parseVersion(rest[++j]);
      else if (a == "-why" && more)
        why.push_back(rest[++j]);
      else if (a == "-info" && more)
        info.push_back(rest[++j]);
      else
        usage();
    }
    std::vector<std::string> patterns(rest.begin() + long(j), rest.end());
    modload::LoadPackagesResult res = modload::LoadPackages(ctx, opts, patterns);
    for (const auto& m : res.matches)
      std::printf(
          "match %s:%s\n", m->Pattern().c_str(),
          (m->Pkgs.empty() ? std::string(" (none)") : " " + golib::strings::Join(m->Pkgs, " "))
              .c_str());
    for (const std::string& p : res.loadedPackages) {
      module::Version m = modload::PackageModule(p);
      std::string dir = modload::PackageDir(p);
      std::printf("%s %s %s\n", p.c_str(), m.Path.empty() ? "-" : describe(m).c_str(),
                  dir.empty() ? "-" : dir.c_str());
      if (auto lr = modload::Lookup("", false, p); lr.err)
        std::printf("\terror: %s\n", lr.err.Error().c_str());
    }
    for (const std::string& p : why) {
      std::string chain = modload::Why(p);
      if (chain.empty())
        chain = "(main module does not need package " + p + ")\n";
      std::printf("why %s (depth %d):\n%s", p.c_str(), modload::WhyDepth(p), chain.c_str());
    }
    for (const std::string& p : info) {
      auto m = modload::PackageModuleInfo(ctx, p);
      std::printf("info %s: %s\n", p.c_str(), m ? m->String().c_str() : "nil");
      if (m && !m->Dir.empty())
        std::printf("\tdir %s\n", m->Dir.c_str());
    }
    if (opts.Tidy && !modload::ExplicitWriteGoMod)
      if (error werr = modload::commitRequirements(ctx))
        base::Fatalf("go: %v", werr);
  } else if (cmd == "match-in-module") {
    if (rest.size() != 2)
      usage();
    auto m = modload::MatchInModule(ctx, rest[0], parseVersion(rest[1]), imports::Tags());
    for (const std::string& p : m->Pkgs)
      std::printf("%s\n", p.c_str());
    for (const error& e : m->Errs)
      std::printf("error: %s\n", e.Error().c_str());
  } else if (cmd == "modinfo") {
    if (rest.size() != 1)
      usage();
    auto m = modload::ModuleInfo(ctx, rest[0]);
    if (!m) {
      std::printf("nil\n");
    } else {
      std::printf("%s\n", m->String().c_str());
      if (m->Error)
        std::printf("error: %s\n", m->Error->Err.c_str());
    }
  } else if (cmd == "replacement") {
    if (rest.size() != 1)
      usage();
    modload::LoadModFile(ctx);
    module::Version r = modload::Replacement(parseVersion(rest[0]));
    std::printf("%s\n", r.Path.empty() ? "none" : r.String().c_str());
  } else {
    usage();
  }
  base::Exit();
}
